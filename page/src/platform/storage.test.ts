import { afterEach, describe, expect, it, vi } from "vitest";
import {
  readPreferences,
  readWizardAnswers,
  writePreferences,
  writeWizardAnswers,
  type TextStore,
} from "./storage";
import type { Answer } from "../model/progress";

const prefs = { otsRoot: "/opt/ots", selectedFormId: "pa-40", savePath: "/home/a/pa.txt", loadPath: "" };
const prefsText = '{"otsRoot":"/opt/ots","selectedFormId":"pa-40","savePath":"/home/a/pa.txt","loadPath":""}';

function memoryStore(): TextStore & { items: Map<string, string> } {
  const items = new Map<string, string>();
  return {
    items,
    getItem: (key) => items.get(key) ?? null,
    setItem: (key, value) => void items.set(key, value),
  };
}

const refusing: TextStore = {
  getItem() {
    throw new DOMException("denied", "SecurityError");
  },
  setItem() {
    throw new DOMException("full", "QuotaExceededError");
  },
};

afterEach(() => {
  vi.restoreAllMocks();
  window.localStorage.clear();
});

describe("settings store", () => {
  it("keeps each record under its own key", () => {
    const store = memoryStore();
    writePreferences(prefs, store);
    writeWizardAnswers(new Map<string, Answer>([["taxYear", "2025"], ["lifeEvents", ["Retired"]]]), store);
    expect(Object.fromEntries(store.items)).toEqual({
      "velltax.preferences.v1": prefsText,
      "velltax.taxWizardAnswers.v1": '{"taxYear":"2025","lifeEvents":["Retired"]}',
    });
    expect(readPreferences(store)).toEqual(prefs);
    expect([...readWizardAnswers(store)]).toEqual([["taxYear", "2025"], ["lifeEvents", ["Retired"]]]);
  });

  it("reads one bad record as empty without touching the other", () => {
    const store = memoryStore();
    store.items.set("velltax.preferences.v1", prefsText);
    store.items.set("velltax.taxWizardAnswers.v1", '{"dependentCount":2}');
    expect([readPreferences(store), readWizardAnswers(store)]).toEqual([prefs, new Map()]);
  });

  it("uses the web view's local storage by default", () => {
    window.localStorage.setItem("velltax.taxWizardAnswers.v1", '{"hasTin":"Yes"}');
    writePreferences(prefs);
    expect(window.localStorage.getItem("velltax.preferences.v1")).toBe(prefsText);
    expect(readWizardAnswers()).toEqual(new Map([["hasTin", "Yes"]]));
  });

  it.each([
    ["storage that throws on every call", refusing],
    ["no storage at all", null],
  ])("carries on with %s", (_, store) => {
    expect(readPreferences(store)).toEqual({});
    expect(readWizardAnswers(store)).toEqual(new Map());
    expect(() => writePreferences(prefs, store)).not.toThrow();
    expect(() => writeWizardAnswers(new Map([["taxYear", "2025"]]), store)).not.toThrow();
  });

  it("carries on when the browser denies local storage altogether", () => {
    vi.spyOn(window, "localStorage", "get").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    expect([readPreferences(), readWizardAnswers()]).toEqual([{}, new Map()]);
    expect(() => writePreferences(prefs)).not.toThrow();
    expect(() => writeWizardAnswers(new Map())).not.toThrow();
  });
});
