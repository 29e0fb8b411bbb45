import { render } from "preact";
import { invoke } from "./platform/invoke";
import { createCommandClient } from "./platform/commands";
import { applyFontStacks } from "./platform/fonts";
import { EditorApp } from "./ui/EditorApp";
import { startEditor } from "./ui/startEditor";
import { keepUnsavedText } from "./ui/keptText";
import { watchFileOnDisk, watchOpenFile } from "./ui/fileWatch";
import { watchRunWait } from "./ui/runWait";
import "./styles.css";

// The start-up load goes out before the first draw; its reply lands in the store meanwhile.
const client = createCommandClient(invoke);
const store = startEditor(client);
// The host keeps the unsaved text; a page loaded again after its process ended offers it back once
// the form is in. The host watches the open file; its version on disk is also looked at while the
// window is open.
keepUnsavedText(store, client);
void store.startedUp().then(() => store.offerKeptText());
watchFileOnDisk(store);
watchOpenFile(store, client);
store.showRunWaits((onWaiting) => watchRunWait(client, onWaiting));
applyFontStacks(document);
render(<EditorApp client={client} started={store} />, document.getElementById("root")!);
