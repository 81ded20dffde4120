#!/usr/bin/env node
// Reads an ESC/POS byte stream (a file, or standard input) with the npos
// parser and prints what it understood as one JSON object:
//   {"ok":true,"commands":[{"cmd":"ESC a","args":[1]},{"text":"a line"},...]}
// Text runs are split at LF: each complete line is one {"text"} entry; a
// run that does not end with LF gives {"partial"}. A byte inside a text run
// that is neither printable ASCII nor LF gives {"unknown":"hex"}.
// A stream npos cannot parse gives {"ok":false,"error":"..."}.
'use strict';
const fs = require('fs');
const npos = require('npos');

const input = process.argv[2] ? fs.readFileSync(process.argv[2]) : fs.readFileSync(0);
const ast = npos.parser().analyze(input);
if (ast.error) {
  process.stdout.write(JSON.stringify({ ok: false, error: String(ast.error.message || ast.error) }) + '\n');
  process.exit(0);
}

const commands = [];
for (const node of ast.tree) {
  const bytes = input.slice(node.offset, node.offset + node.length);
  if (node.ascii === 'STX') {
    let line = '';
    for (const b of bytes) {
      if (b === 0x0a) {
        commands.push({ text: line });
        line = '';
      } else if (b >= 0x20 && b <= 0x7e) {
        line += String.fromCharCode(b);
      } else {
        if (line) commands.push({ partial: line });
        line = '';
        commands.push({ unknown: b.toString(16).padStart(2, '0') });
      }
    }
    if (line) commands.push({ partial: line });
  } else {
    const head = 1 + (node.fn ? node.fn.length : 0);
    commands.push({ cmd: node.ascii + (node.fn ? ' ' + node.fn : ''), args: Array.from(bytes.slice(head)) });
  }
}
process.stdout.write(JSON.stringify({ ok: true, commands }) + '\n');
