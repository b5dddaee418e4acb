#!/usr/bin/env node
// An application script with declarations, blocks and a few calls worth finding.
import { readFile } from "fs";

const limit = 10;
let counter = 0;

function load(name) {
  let text = readFile(name);
  console.log(text);
  return text;
}

function quiet(x) {
  const y = x * 2;
  return y / 3;
}

class Store {
  constructor() {
    this.items = [];
  }

  add(item) {
    this.items.push(item);
    console.warn("added", item);
  }
}

if (counter < limit) {
  alert("low");
}
alert(`total ${counter + limit}`);

const re = /}{/g;
const request = new XMLHttpRequest();
fetch("/api").then((r) => r.json());
debugger;
