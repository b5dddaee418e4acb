// A small extension for the tests of the extension stages. It announces the rule "ext-rule"
// for python and typescript files and answers each file that holds the word "bad" with one
// finding on it. It appends one line per request to the log file named by its first argument
// ("initialize", "lint/files <paths joined by ,>" or "shutdown"; requests.log in its working
// folder when none is named). Its second argument picks a misbehaviour:
//   others   also answers for the rules "b-rule" and "a-rule" (two findings each)
//   unsent   also answers for "ghost.py", a file it was not sent
//   die:N    ends without a reply at the N-th "lint/files" request
//   silent   never answers "lint/files"
//   hint     gives its findings the severity "Warning" (which is not a known name)
import { appendFileSync } from "node:fs";
import { createInterface } from "node:readline";

const [log = "requests.log", mode = "plain"] = process.argv.slice(2);
let lintRequests = 0;

function reply(request, result) {
  process.stdout.write(JSON.stringify({ jsonrpc: "2.0", id: request.id, result }) + "\n");
}

function finding(path, rule, start, end) {
  const severity = mode === "hint" ? "Warning" : "warning";
  return { path, rule, severity, start, end, message: `${rule} in ${path}` };
}

function answer(files) {
  const found = [];
  for (const file of files) {
    const at = Buffer.from(file.text).indexOf("bad");
    if (at >= 0) found.push(finding(file.path, "ext-rule", at, at + 3));
  }
  if (mode === "others" && files.length > 0) {
    for (const rule of ["b-rule", "a-rule", "b-rule", "a-rule"]) found.push(finding(files[0].path, rule, 0, 1));
  }
  if (mode === "unsent") found.push(finding("ghost.py", "ext-rule", 0, 1));
  return { diagnostics: found };
}

for await (const line of createInterface({ input: process.stdin })) {
  const request = JSON.parse(line);
  if (request.method === "initialize") {
    appendFileSync(log, "initialize\n");
    reply(request, { rules: [{ id: "ext-rule", languages: ["python", "typescript"] }] });
  } else if (request.method === "lint/files") {
    const files = request.params.files;
    appendFileSync(log, `lint/files ${files.map((file) => file.path).join(",")}\n`);
    lintRequests += 1;
    if (mode === `die:${lintRequests}`) process.exit(3);
    if (mode !== "silent") reply(request, answer(files));
  } else {
    appendFileSync(log, "shutdown\n");
    reply(request, null);
    process.exit(0);
  }
}
