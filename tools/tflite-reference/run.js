#!/usr/bin/env node
// Runs a .tflite model on the official TensorFlow Lite runtime (the WebAssembly build shipped in
// npm @tensorflow/tfjs-tflite, pinned in package.json) and writes or times its outputs.
//
//   node run.js info  MODEL
//   node run.js run   MODEL --input FILE... --output DIR [--threads N]
//   node run.js bench MODEL [--threads N] [--runs K]
//
// Inputs and outputs are raw little-endian tensors, one file per tensor, in model order;
// outputs are written as DIR/output_<index>.bin. `bench` fills inputs with a fixed pattern,
// runs twice to warm up, then K times, and prints "mean_ms=<ms> runs=<K> threads=<N>".
'use strict';
const fs = require('fs');
const path = require('path');

function usage(msg) {
  if (msg) console.error(`run.js: ${msg}`);
  console.error('usage: run.js info|run|bench MODEL [--input FILE...] [--output DIR] [--threads N] [--runs K]');
  process.exit(2);
}

function parse(argv) {
  const a = {cmd: argv[0], model: argv[1], inputs: [], output: null, threads: 1, runs: 20};
  if (!a.cmd || !a.model) usage();
  for (let i = 2; i < argv.length; i++) {
    const k = argv[i];
    if (k === '--input') {
      while (i + 1 < argv.length && !argv[i + 1].startsWith('--')) a.inputs.push(argv[++i]);
    } else if (k === '--output') a.output = argv[++i];
    else if (k === '--threads') a.threads = parseInt(argv[++i], 10);
    else if (k === '--runs') a.runs = parseInt(argv[++i], 10);
    else usage(`unknown option ${k}`);
  }
  if (!(a.threads >= 1) || !(a.runs >= 1)) usage('bad --threads or --runs');
  return a;
}

async function loadRuntime(threads) {
  const dir = path.join(path.dirname(require.resolve('@tensorflow/tfjs-tflite/package.json')), 'wasm');
  // The single-threaded SIMD build; the threaded build when more threads are asked for. That one
  // starts its threads as Web Workers, which Node.js lacks: web-worker-shim.js provides them.
  const base = threads > 1 ? 'tflite_web_api_cc_simd_threaded' : 'tflite_web_api_cc_simd';
  if (threads > 1 && typeof globalThis.Worker === 'undefined') globalThis.Worker = require('./web-worker-shim').Worker;
  const factory = require(path.join(dir, base + '.js'));
  const wasmBinary = fs.readFileSync(path.join(dir, base + '.wasm'));
  const opts = {wasmBinary, locateFile: (f) => path.join(dir, f), mainScriptUrlOrBlob: path.join(dir, base + '.js'),
                print: () => {}, printErr: () => {}};
  return await factory(opts);
}

function typedView(t) {
  const d = t.data();
  return new Uint8Array(d.buffer, d.byteOffset, d.byteLength);
}

async function main() {
  const a = parse(process.argv.slice(2));
  const module = await loadRuntime(a.threads);
  const bytes = fs.readFileSync(a.model);
  const ptr = module._malloc(bytes.length);
  module.HEAPU8.set(bytes, ptr);
  const runner = module.TFLiteWebModelRunner.CreateFromBufferAndOptions(
      ptr, bytes.length, {numThreads: a.threads, enableProfiling: false, maxProfilingBufferEntries: 1024});
  if (!runner.ok()) throw new Error(`cannot load ${a.model}: ${runner.errorMessage()}`);
  const model = runner.value();
  const inputs = model.GetInputs();
  const outputs = model.GetOutputs();
  const list = (v) => Array.from({length: v.size()}, (_, i) => v.get(i));
  const ins = list(inputs), outs = list(outputs);

  if (a.cmd === 'info') {
    for (const [kind, ts] of [['input', ins], ['output', outs]]) {
      ts.forEach((t, i) => console.log(`${kind} ${i} ${t.name} ${t.dataType} [${t.shape}]`));
    }
  } else if (a.cmd === 'run') {
    if (a.inputs.length !== ins.length) usage(`the model has ${ins.length} inputs, ${a.inputs.length} given`);
    if (!a.output) usage('--output DIR is required');
    ins.forEach((t, i) => {
      const dst = typedView(t);
      const src = fs.readFileSync(a.inputs[i]);
      if (src.length !== dst.length) throw new Error(`input ${i}: ${src.length} bytes, the tensor has ${dst.length}`);
      dst.set(src);
    });
    if (!model.Infer()) throw new Error('inference failed');
    fs.mkdirSync(a.output, {recursive: true});
    outs.forEach((t, i) => fs.writeFileSync(path.join(a.output, `output_${i}.bin`), typedView(t)));
  } else if (a.cmd === 'bench') {
    ins.forEach((t) => { const v = typedView(t); for (let i = 0; i < v.length; i++) v[i] = (i * 7) & 0x3f; });
    // Float inputs read these bytes as small floats; the pattern only has to be finite and fixed.
    ins.forEach((t) => { if (t.dataType === 'float32') t.data().fill(0.5); });
    for (let i = 0; i < 2; i++) model.Infer();
    // Wall time per run (mean and median) and the process's CPU time per run (all its threads,
    // the Web Workers of the threaded build included).
    const each = [];
    const cpu0 = process.cpuUsage();
    const t0 = process.hrtime.bigint();
    for (let i = 0; i < a.runs; i++) {
      const r0 = process.hrtime.bigint();
      model.Infer();
      each.push(Number(process.hrtime.bigint() - r0) / 1e6);
    }
    const ms = Number(process.hrtime.bigint() - t0) / 1e6 / a.runs;
    const cpu = process.cpuUsage(cpu0);
    const cpuMs = (cpu.user + cpu.system) / 1e3 / a.runs;
    each.sort((x, y) => x - y);
    const median = each.length % 2 ? each[(each.length - 1) / 2] : (each[each.length / 2 - 1] + each[each.length / 2]) / 2;
    console.log(`mean_ms=${ms.toFixed(3)} median_ms=${median.toFixed(3)} cpu_ms=${cpuMs.toFixed(3)} runs=${a.runs} threads=${a.threads}`);
  } else {
    usage(`unknown command ${a.cmd}`);
  }
  model.delete();
  process.exit(0);
}

main().catch((e) => { console.error(`run.js: ${e.message || e}`); process.exit(1); });
