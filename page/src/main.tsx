import { render } from "preact";
import { invoke } from "./platform/invoke";
import { createCommandClient } from "./platform/commands";
import { applyFontStacks } from "./platform/fonts";
import { EditorApp } from "./ui/EditorApp";
import { startEditor } from "./ui/startEditor";
import "./styles.css";

// The start-up load goes out before the first draw; its reply lands in the store meanwhile.
const client = createCommandClient(invoke);
const store = startEditor(client);
applyFontStacks(document);
render(<EditorApp client={client} started={store} />, document.getElementById("root")!);
