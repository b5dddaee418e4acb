// Prints the annotation that the GitHub Actions toolkit itself issues for each line of standard
// input, a JSON array [file, message]: "::error file={file}::{message}", both escaped by the
// toolkit. The toolkit's folder is the first argument.
import { createInterface } from 'node:readline';
import { pathToFileURL } from 'node:url';

const { issueCommand } = await import(pathToFileURL(`${process.argv[2]}/lib/command.js`).href);
for await (const line of createInterface({ input: process.stdin })) {
  const [file, message] = JSON.parse(line);
  issueCommand('error', { file }, message);
}
