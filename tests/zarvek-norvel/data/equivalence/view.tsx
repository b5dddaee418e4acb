// A component with handlers.
import React from "react";

export function Button(props: { label: string }) {
  const click = () => console.log(props.label);
  return <button onClick={click} />;
}

export function Plain() {
  return <div className="plain" />;
}
