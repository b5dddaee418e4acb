// A component that renders JSX: text that reads as statements, quotes and backticks in the text,
// attribute strings with braces, comments between attributes, handlers with blocks, lists.
import React from "react";

export function Panel({ items, title }) {
  const header = (
    <header className="panel {header}" data-note='it"s'>
      {title}: don't `quote` me; return
      function looks() {like}
    </header>
  );
  return (
    <section
      // a comment between attributes
      onClick={(event) => {
        console.log("click", event);
      }}
      /* another */ id="panel"
    >
      {header}
      {items.length > 0 && (
        <ul>
          {items.map((item) => {
            if (item.hidden) {
              console.info("hidden", item);
              return null;
            }
            return <li key={item.id}>{item.name}</li>;
          })}
        </ul>
      )}
      <>
        a backtick ` and a slash / and // no comment
      </>
    </section>
  );
}

const banner = <p>
  Welcome;
function notReal() {console.log("text")}
  done
</p>;

if (banner) <p>loading; `</p>;
let label = `
function ghost() {
  console.log("in a template");
}
`;
if (label) <p>`</p>;

function after(a, b) {
  if (a < b) {
    console.warn("after", a << 1);
  }
  return b.size > a ? <b>{a}</b> : null;
}
