#!/usr/bin/env node
// Reads label output the way a printer or a person would and prints one JSON
// object on standard output.
//   node label_read.js zpl FILE WIDTH_MM HEIGHT_MM DOTS_PER_MM [PNG_PREFIX]
//     renders every ^XA..^XZ label of FILE with zpl-renderer-js (no network)
//   node label_read.js png FILE...
//     reads PNG images (for example PDF pages rendered by pdftoppm)
// Each label or image gives {"width","height","dark","qr"}: its size in
// pixels, how many pixels are dark, and the text of the QR code found on it
// (jsQR), or null. Failures give {"ok":false,"error":"..."}.
'use strict';
const fs = require('fs');
const { PNG } = require('pngjs');
const jsQR = require('jsqr');

function examine(pngBytes) {
  const png = PNG.sync.read(pngBytes);
  let dark = 0;
  for (let i = 0; i < png.data.length; i += 4) {
    const lum = (png.data[i] * 299 + png.data[i + 1] * 587 + png.data[i + 2] * 114) / 1000;
    if (png.data[i + 3] > 127 && lum < 128) dark++;
  }
  // A white border so a code near the edge still has its quiet zone.
  const pad = 16, w = png.width + 2 * pad, h = png.height + 2 * pad;
  const rgba = new Uint8ClampedArray(w * h * 4).fill(255);
  for (let y = 0; y < png.height; y++) {
    for (let x = 0; x < png.width; x++) {
      const s = (y * png.width + x) * 4, t = ((y + pad) * w + x + pad) * 4;
      const a = png.data[s + 3] / 255;
      for (let k = 0; k < 3; k++) rgba[t + k] = Math.round(png.data[s + k] * a + 255 * (1 - a));
    }
  }
  const code = jsQR(rgba, w, h);
  return { width: png.width, height: png.height, dark, qr: code ? code.data : null };
}

async function main() {
  const [mode, ...args] = process.argv.slice(2);
  if (mode === 'zpl') {
    const [file, widthMm, heightMm, dpmm, prefix] = args;
    const { ready } = require('zpl-renderer-js');
    const { api } = await ready;
    const zpl = fs.readFileSync(file, 'utf8');
    const images = await api.zplToBase64MultipleAsync(zpl, Number(widthMm), Number(heightMm), Number(dpmm));
    const labels = images.map((b64, i) => {
      const bytes = Buffer.from(b64, 'base64');
      if (prefix) fs.writeFileSync(`${prefix}${i + 1}.png`, bytes);
      return examine(bytes);
    });
    return { ok: true, labels };
  }
  if (mode === 'png') return { ok: true, images: args.map((f) => examine(fs.readFileSync(f))) };
  throw new Error(`unknown mode ${mode}`);
}

main()
  .then((out) => {
    process.stdout.write(JSON.stringify(out) + '\n');
    process.exit(0);
  })
  .catch((e) => {
    process.stdout.write(JSON.stringify({ ok: false, error: String((e && e.message) || e) }) + '\n');
    process.exit(0);
  });
