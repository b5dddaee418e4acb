// Drives `zarvek server` with an independent Language Server Protocol client (the JSON-RPC
// library editors use) over stdio: opens, changes and closes a document in a small project and
// checks the diagnostics the server publishes for each step, and the warning it shows for a
// buffer whose parse runs away, then shuts the server down.
//
// Usage: node client.js <zarvek binary> <scratch folder>
'use strict';

const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const rpc = require('vscode-jsonrpc/node');
const lsp = require('vscode-languageserver-protocol');

const [zarvek, scratch] = process.argv.slice(2);
if (!zarvek || !scratch) {
  console.error('usage: node client.js <zarvek binary> <scratch folder>');
  process.exit(2);
}

const project = fs.mkdtempSync(path.join(scratch, 'lsp-client-'));
// A suppression of a rule that is not selected is reported by the linter's own rule; one
// structural rule of the catalog is selected beside it.
fs.writeFileSync(path.join(project, 'zarvek.toml'), 'select = ["unused-suppression", "log-no-print"]\n');
const file = path.join(project, 'app.py');
const uri = 'file://' + file.split(path.sep).map(encodeURIComponent).join('/');
const withFinding = 'import logging\nx = 1  # zarvek: ignore[log-get-logger]\n';
const clean = 'import logging\nx = 1\n';
fs.writeFileSync(file, withFinding);

const server = spawn(zarvek, ['server'], { cwd: project, stdio: ['pipe', 'pipe', 'pipe'] });
let stderr = '';
server.stderr.on('data', (chunk) => (stderr += chunk));
const exited = new Promise((resolve) => server.on('exit', (code, signal) => resolve({ code, signal })));

const connection = rpc.createMessageConnection(
  new rpc.StreamMessageReader(server.stdout),
  new rpc.StreamMessageWriter(server.stdin),
);

// Each published list in arrival order; a waiter takes the next one.
const published = [];
const waiters = [];
connection.onNotification(lsp.PublishDiagnosticsNotification.type, (params) => {
  const waiter = waiters.shift();
  if (waiter) waiter(params);
  else published.push(params);
});
// Every message the server shows, in arrival order.
const shown = [];
connection.onNotification(lsp.ShowMessageNotification.type, (params) => shown.push(params));

// Only a guard against a server that never answers: a sanitizer build on a busy machine can
// take tens of seconds for its first lint.
const diagnosticsWait = 120;

function nextDiagnostics() {
  if (published.length) return Promise.resolve(published.shift());
  return new Promise((resolve, reject) => {
    const timer = setTimeout(
      () => reject(new Error(`no diagnostics within ${diagnosticsWait} s; stderr: ` + stderr)),
      diagnosticsWait * 1000,
    );
    waiters.push((params) => {
      clearTimeout(timer);
      resolve(params);
    });
  });
}

async function main() {
  connection.listen();
  const init = await connection.sendRequest(lsp.InitializeRequest.type, {
    processId: process.pid,
    rootUri: 'file://' + project,
    capabilities: {},
  });
  assert.equal(init.serverInfo.name, 'zarvek');
  assert.equal(init.capabilities.textDocumentSync.change, lsp.TextDocumentSyncKind.Full);
  assert.equal(init.capabilities.textDocumentSync.openClose, true);
  await connection.sendNotification(lsp.InitializedNotification.type, {});

  await connection.sendNotification(lsp.DidOpenTextDocumentNotification.type, {
    textDocument: { uri, languageId: 'python', version: 1, text: withFinding },
  });
  const opened = await nextDiagnostics();
  assert.equal(opened.uri, uri);
  assert.equal(opened.diagnostics.length, 1, JSON.stringify(opened));
  const finding = opened.diagnostics[0];
  assert.equal(finding.code, 'unused-suppression');
  assert.equal(finding.source, 'zarvek');
  assert.equal(finding.severity, lsp.DiagnosticSeverity.Warning);
  assert.equal(finding.range.start.line, 1);
  assert.equal(finding.range.start.character, 9);

  await connection.sendNotification(lsp.DidChangeTextDocumentNotification.type, {
    textDocument: { uri, version: 2 },
    contentChanges: [{ text: clean }],
  });
  const changed = await nextDiagnostics();
  assert.equal(changed.uri, uri);
  assert.deepEqual(changed.diagnostics, []);

  await connection.sendNotification(lsp.DidChangeTextDocumentNotification.type, {
    textDocument: { uri, version: 3 },
    contentChanges: [{ text: withFinding }],
  });
  assert.equal((await nextDiagnostics()).diagnostics.length, 1);

  await connection.sendNotification(lsp.DidCloseTextDocumentNotification.type, { textDocument: { uri } });
  const closed = await nextDiagnostics();
  assert.equal(closed.uri, uri);
  assert.deepEqual(closed.diagnostics, []);

  // A structural rule's finding in a buffer of its language.
  const library = path.join(project, 'lib.py');
  const libraryUri = 'file://' + library.split(path.sep).map(encodeURIComponent).join('/');
  await connection.sendNotification(lsp.DidOpenTextDocumentNotification.type, {
    textDocument: { uri: libraryUri, languageId: 'python', version: 1, text: 'def f():\n    print("x")\n' },
  });
  const structural = await nextDiagnostics();
  assert.equal(structural.uri, libraryUri);
  assert.equal(structural.diagnostics.length, 1, JSON.stringify(structural));
  assert.equal(structural.diagnostics[0].code, 'log-no-print');
  assert.deepEqual(structural.diagnostics[0].range, { start: { line: 1, character: 4 }, end: { line: 1, character: 14 } });
  await connection.sendNotification(lsp.DidCloseTextDocumentNotification.type, { textDocument: { uri: libraryUri } });
  assert.deepEqual((await nextDiagnostics()).diagnostics, []);

  // A buffer on which the parser's error recovery runs away (an f-string left open near its top,
  // then 500 KB of ordinary lines; unbounded, each of its two versions would take minutes, past
  // this test's time limit): its parse stops at its budget, the server answers and shows the run
  // issue in the words of `zarvek lint`, once while the buffer keeps it; without the error the
  // same lines get their finding.
  const lines = (head) => {
    let text = head;
    for (let i = 0; text.length < 500000; i++) text += `x${i} = ${i}\n`;
    return text + 'print(1)\n';
  };
  const stuck = lines("s = f'{\n");
  const stuckUri = 'file://' + path.join(project, 'stuck.py').split(path.sep).map(encodeURIComponent).join('/');
  await connection.sendNotification(lsp.DidOpenTextDocumentNotification.type, {
    textDocument: { uri: stuckUri, languageId: 'python', version: 1, text: stuck },
  });
  assert.deepEqual((await nextDiagnostics()).diagnostics, []);
  await connection.sendNotification(lsp.DidChangeTextDocumentNotification.type, {
    textDocument: { uri: stuckUri, version: 2 },
    contentChanges: [{ text: stuck + 'y = 1\n' }],
  });
  assert.deepEqual((await nextDiagnostics()).diagnostics, []);
  const fixed = lines("s = f'{1}'\n");
  await connection.sendNotification(lsp.DidChangeTextDocumentNotification.type, {
    textDocument: { uri: stuckUri, version: 3 },
    contentChanges: [{ text: fixed }],
  });
  const linted = await nextDiagnostics();
  assert.deepEqual(
    linted.diagnostics.map((d) => [d.code, d.range.start.line]),
    [['log-no-print', fixed.split('\n').length - 2]],
  );
  assert.deepEqual(shown, [
    {
      type: lsp.MessageType.Warning,
      message:
        'zarvek: parse `stuck.py`: stopped after more work than a file of its size is allowed (a syntax error such as ' +
        'an unclosed string or template near its top can cause this); its structural rules were not matched',
    },
  ]);
  await connection.sendNotification(lsp.DidCloseTextDocumentNotification.type, { textDocument: { uri: stuckUri } });
  assert.deepEqual((await nextDiagnostics()).diagnostics, []);

  // A request the server does not handle is answered with "method not found".
  await assert.rejects(connection.sendRequest('workspace/symbol', { query: '' }), (error) => error.code === -32601);

  await connection.sendRequest(lsp.ShutdownRequest.type);
  await connection.sendNotification(lsp.ExitNotification.type);
  const end = await exited;
  assert.deepEqual(end, { code: 0, signal: null }, stderr);
  connection.dispose();
}

main().then(
  () => {
    fs.rmSync(project, { recursive: true, force: true });
    console.log('lsp client: open, change, close and shutdown behave');
  },
  (error) => {
    console.error(error);
    if (stderr) console.error('server stderr:\n' + stderr);
    server.kill('SIGKILL');
    process.exit(1);
  },
);
