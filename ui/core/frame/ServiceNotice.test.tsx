import { act, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { reportAnswer, reportUnreachable } from "../reachability";
import { ServiceNotice } from "./ServiceNotice";

describe("ServiceNotice", () => {
  it("says which address cannot be reached while retrying, and goes when the service answers", () => {
    render(<ServiceNotice />);
    const status = screen.getByRole("status");
    expect(status).toBeEmptyDOMElement();

    act(() => reportUnreachable(() => new Promise(() => {})));
    expect(status).toHaveTextContent(
      `Can't reach the scheduling service at ${window.location.origin}. Retrying…`,
    );

    act(() => reportAnswer());
    expect(status).toBeEmptyDOMElement();
  });
});
