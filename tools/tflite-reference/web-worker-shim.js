// A minimal Web Worker for Node.js, enough for the Emscripten pthread pool of the runtime's
// threaded WebAssembly build: the worker script runs in a worker_threads thread with `self`,
// `postMessage`, `importScripts` and `onmessage` as a browser worker would have them.
'use strict';
const {Worker: NodeWorker} = require('worker_threads');

const bootstrap = `
const {parentPort, workerData} = require('worker_threads');
const fs = require('fs');
const vm = require('vm');
globalThis.self = globalThis;
globalThis.location = {href: workerData.script};
globalThis.require = require;
globalThis.postMessage = (msg, transfer) => parentPort.postMessage(msg, transfer);
globalThis.importScripts = (...files) => {
  for (const f of files) vm.runInThisContext(fs.readFileSync(f.replace(/^file:\\/\\//, ''), 'utf8'), {filename: f});
};
parentPort.on('message', (data) => { if (self.onmessage) self.onmessage({data}); });
importScripts(workerData.script);
`;

class Worker {
  constructor(script) {
    const file = typeof script === 'string' ? script : String(script);
    this.worker = new NodeWorker(bootstrap, {eval: true, workerData: {script: file.replace(/^file:\/\//, '')}});
    this.onmessage = null;
    this.onerror = null;
    this.worker.on('message', (data) => { if (this.onmessage) this.onmessage({data}); });
    this.worker.on('error', (e) => { if (this.onerror) this.onerror(e); else throw e; });
  }
  postMessage(msg, transfer) { this.worker.postMessage(msg, transfer); }
  terminate() { return this.worker.terminate(); }
  unref() { this.worker.unref(); }
  ref() { this.worker.ref(); }
  addEventListener(type, fn) { this.worker.on(type === 'message' ? 'message' : type, (data) => fn({data})); }
}

module.exports = {Worker};
