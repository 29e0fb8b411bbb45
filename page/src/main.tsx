import { render } from "preact";
import "./styles.css";

function Placeholder() {
  return <p>Velltax</p>;
}

render(<Placeholder />, document.getElementById("root")!);
