// Dispatching on kinds: switch bodies whose cases and defaults hold blocks and calls, a class
// with members named like labels, and a labelled loop.
function handle(event) {
  switch (event.kind) {
    case "open":
      console.log("open", event.id);
      break;
    case "move":
    case "drag":
      if (event.x > 0) {
        console.info("right");
      }
      update(event);
      break;
    default:
      reset();
      console.warn("unknown", event.kind);
  }
  return event;
}

switch (mode) {
  case 1:
    console.log(1);
    break;
  default:
    start();
    console.log(2);
}

class Table {
  default() {
    console.log("default");
  }

  case(x) {
    if (x) {
      console.error(x);
    } else {
      console.info(x);
    }
    return x;
  }
}

outer: for (const row of rows) {
  for (const cell of row) {
    if (!cell) {
      continue outer;
    }
    console.log(cell);
  }
}

const later = () => {
  console.debug("later");
};
