// A router whose methods switch on routes, with a static block and an interface.
export class Router {
  private hits = 0;

  route(path: string): number {
    switch (path) {
      case "/":
        console.log("home");
        return 0;
      case "/about": {
        console.info("about");
        return 1;
      }
      default:
        this.hits += 1;
        console.warn("missing", path);
        return -1;
    }
  }

  static {
    console.debug("loaded");
  }
}

interface Route {
  path: string;
  handler(): void;
}

export function dispatch(router: Router, path: string): void {
  if (path.length > 0) {
    console.log(router.route(path));
  } else {
    console.error("empty");
  }
}
