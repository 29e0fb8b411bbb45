// A small W3C WebDriver client over fetch: just what the flows need.

// The W3C name under which WebDriver hands out element references.
export const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";

export class WebDriverError extends Error {
  constructor(method, path, value) {
    super(`${method} ${path}: ${value?.error ?? "error"}: ${value?.message ?? JSON.stringify(value)}`);
    this.error = value?.error;
  }
}

/** Sends one command to the driver at `base` and returns its `value`. */
export async function request(base, method, path, body) {
  const response = await fetch(base + path, {
    method,
    headers: body === undefined ? {} : { "content-type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  let json;
  try {
    json = JSON.parse(text);
  } catch {
    throw new WebDriverError(method, path, { message: text });
  }
  if (!response.ok || json?.value?.error) throw new WebDriverError(method, path, json?.value);
  return json.value;
}

/** One WebDriver session: run script in the page, find and use elements, size the window. */
export class Session {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }

  static async create(base, capabilities) {
    const value = await request(base, "POST", "/session", { capabilities: { alwaysMatch: capabilities } });
    return new Session(base, value.sessionId);
  }

  command(method, path, body) {
    return request(this.base, method, `/session/${this.id}${path}`, body);
  }

  /** Runs `script` (a function or a function body) in the page and returns its result. */
  execute(script, args = []) {
    return this.command("POST", "/execute/sync", { script: body(script), args });
  }

  /** Like execute, for a function that may return a promise; a rejection comes back as { rejected }. */
  executeAsync(script, args = []) {
    const wrapped =
      "const done = arguments[arguments.length - 1];" +
      "const args = Array.prototype.slice.call(arguments, 0, -1);" +
      `Promise.resolve().then(() => (${typeof script === "function" ? script : `function () { ${script} }`}).apply(null, args))` +
      ".then(value => done({ value }), reason => done({ rejected: reason instanceof Error ? String(reason) : reason, type: typeof reason }));";
    return this.command("POST", "/execute/async", { script: wrapped, args });
  }

  async findElement(css) {
    const value = await this.command("POST", "/element", { using: "css selector", value: css });
    return value[ELEMENT];
  }

  async findElements(css) {
    const value = await this.command("POST", "/elements", { using: "css selector", value: css });
    return value.map((element) => element[ELEMENT]);
  }

  click(element) {
    return this.command("POST", `/element/${element}/click`, {});
  }

  clear(element) {
    return this.command("POST", `/element/${element}/clear`, {});
  }

  sendKeys(element, text) {
    return this.command("POST", `/element/${element}/value`, { text });
  }

  /** W3C input actions, sent to whatever has the focus (for keys) in the order given. */
  performActions(actions) {
    return this.command("POST", "/actions", { actions });
  }

  text(element) {
    return this.command("GET", `/element/${element}/text`);
  }

  url() {
    return this.command("GET", "/url");
  }

  windowHandles() {
    return this.command("GET", "/window/handles");
  }

  windowRect() {
    return this.command("GET", "/window/rect");
  }

  setWindowRect(rect) {
    return this.command("POST", "/window/rect", rect);
  }

  closeWindow() {
    return this.command("DELETE", "/window");
  }

  screenshot() {
    return this.command("GET", "/screenshot");
  }

  delete() {
    return request(this.base, "DELETE", `/session/${this.id}`);
  }
}

function body(script) {
  return typeof script === "function" ? `return (${script}).apply(null, arguments);` : script;
}
