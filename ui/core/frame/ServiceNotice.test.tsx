import { act, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { reportAnswer, reportUnreachable } from "../reachability";
import { ServiceNotice } from "./ServiceNotice";

describe("ServiceNotice", () => {
  it("says which address cannot be reached while retrying, and goes when the service answers", () => {
    const { container } = render(<ServiceNotice />);
    expect(container).toBeEmptyDOMElement();

    act(() => reportUnreachable(() => new Promise(() => {})));
    expect(screen.getByRole("status")).toHaveTextContent(
      `Can't reach the scheduling service at ${window.location.origin}. Retrying…`,
    );

    act(() => reportAnswer());
    expect(container).toBeEmptyDOMElement();
  });
});
