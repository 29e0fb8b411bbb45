import { render } from "preact";
import { invoke } from "./platform/invoke";
import { createCommandClient } from "./platform/commands";
import { EditorApp } from "./ui/EditorApp";
import "./styles.css";

// The end-to-end tests drive the real command client through this.
window.velltaxInvoke = invoke;

render(<EditorApp client={createCommandClient(invoke)} />, document.getElementById("root")!);
