import { render } from "preact";
import { invoke } from "./platform/invoke";
import "./styles.css";

// The end-to-end tests drive the real command client through this.
window.velltaxInvoke = invoke;

function Placeholder() {
  return <p>Velltax</p>;
}

render(<Placeholder />, document.getElementById("root")!);
