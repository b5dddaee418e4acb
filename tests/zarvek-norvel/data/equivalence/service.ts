// A service with types, a class and a few calls worth finding.
interface Options {
  retries: number;
}

type Handler = (x: string) => void;

let loose: any = JSON.parse("{}");
let strict: number = 1;

export class Service {
  private options: Options;

  constructor(options: Options) {
    this.options = options;
  }

  getRetries(): number {
    return this.options.retries;
  }

  setRetries(n: number): void {
    console.debug("retries", n);
    this.options.retries = n;
  }
}

export function run(handler: Handler): void {
  handler("go");
  console.log(strict, loose);
}
