/*! a bundle: every module inside one function, as bundlers write them */
var lib = {}; ((module) => {
"use strict";
var __defProp = Object.defineProperty;
var __export = (target, all) => {
  for (var name in all)
    __defProp(target, name, { get: all[name], enumerable: true });
};

// src/debug.ts
var Debug;
((Debug2) => {
  let level = 0;
  function log(message) {
    if (level > 1) {
      console.log(message);
    }
    return message;
  }
  Debug2.log = log;
  function fail(reason) {
    debugger;
    alert(reason);
    throw new Error(reason);
  }
  Debug2.fail = fail;
})(Debug || (Debug = {}));

// src/net.ts
var Net = class {
  constructor(base) {
    this.base = base;
  }
  get(path) {
    const url = `${this.base}/${path}`;
    console.info("get", url);
    return fetch(url);
  }
  old(path) {
    const request = new XMLHttpRequest();
    request.open("GET", path);
    return request;
  }
};

// src/main.ts
function main(args) {
  const net = new Net(args[0]);
  let count = 0;
  for (const arg of args) {
    count += 1;
    if (count > 2) {
      alert("many");
    }
  }
  alert("done");
  console.log(count);
  return net.get("status");
}
if (typeof console !== "undefined") {
  Debug.log("ready");
}
module.exports = { main, Debug, Net };
})({ get exports() { return lib; }, set exports(v) { lib = v; } });
