// Seeds for the fuzzers, made from the shipped templates: page messages for each command, solver
// outputs and save journals (node fuzz/seeds.mjs <messages folder> <outputs folder> <journals folder>).
import { mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { join, relative, resolve } from "node:path";

const [messages, outputs, journals] = process.argv.slice(2);
const copy = resolve(import.meta.dirname, "../../vendor/opentaxsolver/2025");
const files = [];
const walk = (folder) => {
  for (const name of readdirSync(folder)) {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) walk(path);
    else if (name.endsWith(".txt")) files.push(path);
  }
};
walk(join(copy, "tax_form_files"));
mkdirSync(messages, { recursive: true });
mkdirSync(outputs, { recursive: true });
mkdirSync(journals, { recursive: true });

// A save's journal as the host writes it, with its text's 64-bit FNV-1a checksum.
const fnv1a = (bytes) => {
  let h = 14695981039346656037n;
  for (const b of bytes) h = ((h ^ BigInt(b)) * 1099511628211n) & 0xffffffffffffffffn;
  return h.toString(16).padStart(16, "0");
};
const journal = (name, text) => {
  const body = Buffer.from(text, "utf8");
  const head = `velltax journal 2\nfile 2049 131074\nbefore 2049:131074:12:1700000000000000000:1700000000000000000\n` +
    `name ${Buffer.byteLength(name)}\n${name}\ntext ${body.length} ${fnv1a(body)}\n`;
  return Buffer.concat([Buffer.from(head, "utf8"), body]);
};

const seeds = [];
const message = (command, args) => seeds.push(JSON.stringify({ command, args }));
for (const file of files.slice(0, 6)) {
  const content = readFileSync(file, "utf8");
  const templatePath = relative(copy, file);
  message("read_template", { otsRoot: "__bundled__", templatePath });
  message("write_text_file", { path: "return.txt", content });
  message("run_solver", { otsRoot: ".", solverName: "taxsolve", inputFileName: "return.txt", content });
  writeFileSync(join(outputs, `template-${seeds.length}.txt`), content);
  writeFileSync(join(journals, `journal-${seeds.length}`), journal("return.txt", content));
}
message("read_text_file", { path: "return.txt" });
message("check_ots_folder", { otsRoot: ".", forms: [{ templatePath: "tax_form_files/a.txt", solverName: "s" }] });
message("list_output_files", { folder: "." });
message("look_for_files", { otsRoot: ".", paths: ["return_out.txt", "~/trades.csv"], inOtsFolder: ["tax_form_files/US_1040/fed_2025_out.txt"] });
message("fill_pdf_forms", { otsRoot: ".", formDataName: "f1040", outputPath: "return_out.txt", wholeDollars: true });
message("pdf_page_count", { path: "return.pdf" });
message("render_pdf_page", { path: "return.pdf", page: 0, scale: 1.5 });
message("choose_path", { purpose: "open", startPath: "" });
message("create_text_files", { folder: ".", files: [{ name: "US_1040.txt", content: "Title: US 1040\n" }, { name: "CA_540.txt", content: "" }] });
writeFileSync(join(journals, "journal-empty-text"), journal("a.txt", ""));
seeds.forEach((seed, i) => writeFileSync(join(messages, `seed-${i}.json`), seed));
const stray = Buffer.from([0xff, 0xfe, 0xc0, 0xe2, 0x82]);
writeFileSync(join(outputs, "console.txt"), Buffer.concat([Buffer.from("L1 = 5.00\nL2 = "), stray, Buffer.from(" bad\r\n")]));
