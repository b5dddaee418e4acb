// A finding for every "TODO" of a file, over the extension protocol of zarvek.
import { createInterface } from "node:readline";

const RULE = "team/no-todo";
const reply = (id, result) => process.stdout.write(JSON.stringify({ jsonrpc: "2.0", id, result }) + "\n");

for await (const line of createInterface({ input: process.stdin })) {
  const request = JSON.parse(line);
  if (request.method === "initialize") {
    reply(request.id, { protocolVersion: 1, rules: [{ id: RULE, languages: ["python"] }] });
  } else if (request.method === "lint/files") {
    const diagnostics = [];
    for (const file of request.params.files) {
      const bytes = Buffer.from(file.text);
      for (let at = bytes.indexOf("TODO"); at >= 0; at = bytes.indexOf("TODO", at + 4)) {
        diagnostics.push({ path: file.path, rule: RULE, severity: "warning", start: at, end: at + 4,
                           message: "a TODO left in the code" });
      }
    }
    reply(request.id, { diagnostics });
  } else if (request.method === "shutdown") {
    reply(request.id, null);
    process.exit(0);
  }
}
