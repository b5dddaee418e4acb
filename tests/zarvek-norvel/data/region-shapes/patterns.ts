// Regular expressions after words and headers that an expression may follow, each with a backtick
// that starts no template, in blocks that narrowing cuts: the templates after them hold lines
// that read as statements to a scanner that takes such a backtick for a template's start.
class Patterns {
  async scan(items: AsyncIterable<string>) {
    const seen: string[] = [];
    for await (const item of items) /`/.test(item);
    const help = `
x;
function g() { console.log("not a function") }
function h() {}
`;
    for await (const item of items) /`/.test(item);
    console.log(help, seen);
  }

  build() {
    let made = 0;
    using /`/.lastIndex = made;
    const doc = `
x;
function leaked() { console.log("not a function") }
function h() {}
`;
    const K = class extends /`/.constructor {};
    console.info(doc, new K(), made);
  }
}
