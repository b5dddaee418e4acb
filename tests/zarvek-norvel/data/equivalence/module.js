// Many small declarations; the hits sit in two of them.
export const a = 1;
export const b = 2;

export function first() {
  let v = a + b;
  v += 1;
  return v;
}

export function second() {
  const w = [1, 2, 3].map((n) => n * 2);
  return w;
}

export function third(list) {
  for (const item of list) {
    if (item) {
      console.error(item);
    }
  }
  return list.length;
}

export function fourth() {
  return `template ${a} and ${`nested ${b}`}`;
}

export default function fifth() {
  console.info("fifth");
}
