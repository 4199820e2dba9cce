import { fireEvent, render, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { Modal } from "../../core/dialogs/Modal";
import { ScopePrompt, type ScopeAction } from "./ScopePrompt";

describe("ScopePrompt", () => {
  it.each<{ action: ScopeAction; staffName?: string | null; title: string; text: string }>([
    { action: "edit", title: "Edit recurring shift", text: "Which shifts do you want to edit?" },
    { action: "delete", title: "Delete recurring shift", text: "Which shifts do you want to delete?" },
    { action: "publish", title: "Publish recurring shift", text: "Which shifts do you want to publish?" },
    {
      action: "assign",
      staffName: "Ana Silva",
      title: "Assign staff",
      text: "Which shifts do you want to assign Ana Silva to?",
    },
    {
      action: "unassign",
      staffName: null,
      title: "Unassign staff",
      text: "Which shifts do you want to unassign this person from?",
    },
  ])("asks the $action question", ({ action, staffName, title, text }) => {
    render(<ScopePrompt action={action} staffName={staffName} onSelect={() => {}} onCancel={() => {}} />);
    expect(screen.getByRole("dialog", { name: title })).toHaveTextContent(
      `This shift is part of a series. ${text}`,
    );
  });

  it.each([
    ["This shift only", "this_only"],
    ["This and following shifts", "this_and_future"],
    ["All shifts in series", "all_in_series"],
  ])("%s answers %s at once", (label, scope) => {
    const onSelect = vi.fn();
    const onCancel = vi.fn();
    render(<ScopePrompt action="edit" onSelect={onSelect} onCancel={onCancel} />);
    fireEvent.click(screen.getByRole("button", { name: new RegExp(`^${label}`) }));
    expect(onSelect).toHaveBeenCalledWith(scope);
    expect(onCancel).not.toHaveBeenCalled();
  });

  it("Cancel and Escape cancel; above another dialog Escape closes only the prompt", () => {
    const onCancel = vi.fn();
    const closePanel = vi.fn();
    const panel = (prompt: boolean) => (
      <Modal title="Shift" onClose={closePanel}>
        {prompt && <ScopePrompt action="delete" onSelect={() => {}} onCancel={onCancel} />}
      </Modal>
    );
    // The prompt opens from within an already open panel.
    const { rerender } = render(panel(false));
    rerender(panel(true));
    fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
    expect(onCancel).toHaveBeenCalledTimes(1);
    expect(closePanel).not.toHaveBeenCalled();

    const prompt = screen.getByRole("dialog", { name: "Delete recurring shift" });
    fireEvent.click(within(prompt).getByRole("button", { name: "Cancel" }));
    expect(onCancel).toHaveBeenCalledTimes(2);
  });
});
