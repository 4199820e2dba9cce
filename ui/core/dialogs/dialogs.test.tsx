import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ConfirmDialog } from "./ConfirmDialog";
import { Modal, ModalField, ModalTabs } from "./Modal";
import { Select, type SelectOption } from "./Select";
import { errorText } from "./errorText";
import { expectedListHeight, placeList } from "./selectPlacement";

const options = (count: number): SelectOption[] =>
  Array.from({ length: count }, (_, index) => ({ value: `v${index + 1}`, label: `Option ${index + 1}` }));

const staff: SelectOption[] = [
  { value: "s1", label: "Ada Lane", sublabel: "Casual" },
  { value: "s2", label: "Ben Okafor", sublabel: "Full-time" },
  { value: "s3", label: "Cleo Ruiz", sublabel: "Contractor" },
];

function PickerHarness(props: {
  options?: SelectOption[];
  placeholder?: string;
  searchable?: boolean;
  initial?: string;
}) {
  const [value, setValue] = useState(props.initial ?? "");
  return (
    <>
      <Select
        aria-label="Staff member"
        value={value}
        onChange={setValue}
        options={props.options ?? staff}
        placeholder={props.placeholder}
        searchable={props.searchable}
      />
      <output aria-label="chosen">{value}</output>
      <button type="button">After</button>
    </>
  );
}

const chosen = () => screen.getByLabelText("chosen").textContent;

describe("errorText", () => {
  it.each([
    ["an error with a message", new Error("Shift not found"), "Shift not found"],
    ["an error with an empty message", new Error(""), "Login failed"],
    ["a blank string", "   ", "Login failed"],
    ["a string keeps its spaces", " x ", " x "],
    ["an empty string", "", "Login failed"],
    ["an object with a message", { message: "Denied" }, "Denied"],
    ["null", null, "Login failed"],
    ["a number", 42, "Login failed"],
  ])("of %s", (_label, error, expected) => {
    expect(errorText(error, "Login failed")).toBe(expected);
  });
});

describe("ConfirmDialog", () => {
  it("answers only through its buttons: Escape and the dimmed layer do nothing", async () => {
    const user = userEvent.setup();
    const onConfirm = vi.fn();
    const onCancel = vi.fn();
    render(
      <ConfirmDialog
        title="Cancel shift?"
        message="Ada will be told."
        danger
        onConfirm={onConfirm}
        onCancel={onCancel}
      />,
    );
    const dialog = screen.getByRole("alertdialog", { name: "Cancel shift?" });
    await user.keyboard("{Escape}");
    await user.click(dialog.parentElement!);
    expect(onCancel).not.toHaveBeenCalled();
    expect(onConfirm).not.toHaveBeenCalled();
    await user.click(within(dialog).getByRole("button", { name: "Confirm" }));
    await user.click(within(dialog).getByRole("button", { name: "Cancel" }));
    expect(onConfirm).toHaveBeenCalledTimes(1);
    expect(onCancel).toHaveBeenCalledTimes(1);
  });

  it("over a Modal keeps Escape from closing the Modal beneath", async () => {
    const user = userEvent.setup();
    const onClose = vi.fn();
    render(
      <Modal title="Edit shift" onClose={onClose}>
        <ConfirmDialog
          title="Discard?"
          message=""
          confirmLabel="Discard"
          onConfirm={() => {}}
          onCancel={() => {}}
        />
      </Modal>,
    );
    await user.keyboard("{Escape}");
    expect(onClose).not.toHaveBeenCalled();
  });
});

describe("Modal", () => {
  it("is a dialog named by its title; Escape and the Close button close it, the dimmed layer does not", async () => {
    const user = userEvent.setup();
    const onClose = vi.fn();
    render(
      <Modal
        title="New location"
        subtitle="Sites and offices"
        onClose={onClose}
        footer={<button>Save</button>}
      >
        <p>Body</p>
      </Modal>,
    );
    const dialog = screen.getByRole("dialog", { name: "New location" });
    expect(dialog).toHaveAttribute("aria-modal", "true");
    await user.click(dialog.parentElement!);
    expect(onClose).not.toHaveBeenCalled();
    await user.keyboard("{Escape}");
    await user.click(within(dialog).getByRole("button", { name: "Close" }));
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it("lets Escape close an open Select list first, then the dialog", async () => {
    const user = userEvent.setup();
    const onClose = vi.fn();
    render(
      <Modal title="Assign" onClose={onClose}>
        <PickerHarness options={options(10)} />
      </Modal>,
    );
    const button = screen.getByRole("button", { name: /^Staff member/ });
    await user.click(button);
    expect(screen.getByRole("listbox")).toBeInTheDocument();
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("listbox")).not.toBeInTheDocument();
    expect(onClose).not.toHaveBeenCalled();
    expect(button).toHaveFocus();
    await user.keyboard("{Escape}");
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("renders the Select list outside the dialog box so the box cannot clip it", async () => {
    const user = userEvent.setup();
    render(
      <Modal title="Assign" onClose={() => {}}>
        <PickerHarness />
      </Modal>,
    );
    await user.click(screen.getByRole("button", { name: /^Staff member/ }));
    expect(screen.getByRole("dialog")).not.toContainElement(screen.getByRole("listbox"));
  });
});

describe("Modal focus", () => {
  function Opener() {
    const [open, setOpen] = useState(false);
    return (
      <>
        <button type="button" onClick={() => setOpen(true)}>
          Edit
        </button>
        {open && (
          <Modal title="Edit" onClose={() => setOpen(false)} footer={<button type="button">Save</button>}>
            <input aria-label="Name" />
          </Modal>
        )}
      </>
    );
  }

  it("keeps Tab inside the dialog and gives the focus back to the opener on close", async () => {
    const user = userEvent.setup();
    render(<Opener />);
    const opener = screen.getByRole("button", { name: "Edit" });
    await user.click(opener);
    expect(screen.getByRole("dialog", { name: "Edit" })).toHaveFocus();
    await user.tab();
    expect(screen.getByRole("button", { name: "Close" })).toHaveFocus();
    await user.tab();
    await user.tab();
    expect(screen.getByRole("button", { name: "Save" })).toHaveFocus();
    await user.tab();
    expect(screen.getByRole("button", { name: "Close" })).toHaveFocus();
    await user.tab({ shift: true });
    expect(screen.getByRole("button", { name: "Save" })).toHaveFocus();
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(opener).toHaveFocus();
  });
});

describe("ModalTabs", () => {
  it("marks the current tab, reports presses, hides empty and zero badges, explains disabled tabs", async () => {
    const user = userEvent.setup();
    const onChange = vi.fn();
    render(
      <ModalTabs
        current="details"
        onChange={onChange}
        tabs={[
          { id: "details", label: "Details", badge: 0 },
          { id: "staff", label: "Staff", badge: 3 },
          { id: "notes", label: "Notes", badge: "" },
          { id: "billing", label: "Billing", disabled: true, hint: "Save the shift first" },
        ]}
      />,
    );
    expect(screen.getByRole("tab", { name: "Details" })).toHaveAttribute("aria-selected", "true");
    const staffTab = screen.getByRole("tab", { name: /^Staff/ });
    expect(staffTab).toHaveTextContent(/^Staff3$/);
    expect(staffTab).toHaveAttribute("aria-selected", "false");
    expect(screen.getByRole("tab", { name: "Notes" })).toBeInTheDocument();
    const billing = screen.getByRole("tab", { name: "Billing" });
    expect(billing).toBeDisabled();
    expect(billing).toHaveAttribute("title", "Save the shift first");
    await user.click(staffTab);
    await user.click(billing);
    expect(onChange.mock.calls).toEqual([["staff"]]);
  });
});

describe("ModalField", () => {
  it("links the label to a plain control, describes it by the hint and marks it required", () => {
    render(
      <ModalField label="Name" hint="As shown on the schedule" required>
        <input type="text" />
      </ModalField>,
    );
    const input = screen.getByRole("textbox", { name: "Name" });
    expect(input).toBeRequired();
    expect(input).toHaveAccessibleDescription("As shown on the schedule");
  });

  it("hands its id and marks to a function child, so a Select gets the label, hint and required mark", () => {
    render(
      <ModalField label="Location" hint="Where the work happens" required>
        {(id, marks) => <Select id={id} {...marks} value="" onChange={() => {}} options={staff} />}
      </ModalField>,
    );
    const button = screen.getByRole("button", { name: "Location" });
    expect(button).toHaveAccessibleDescription("Where the work happens");
    expect(button).toHaveAttribute("aria-required", "true");
  });

  it("shows other children unchanged", () => {
    render(
      <ModalField label="Days" hint="Pick any">
        <div data-testid="group">
          <input type="checkbox" aria-label="Mon" />
        </div>
      </ModalField>,
    );
    expect(screen.getByTestId("group")).not.toHaveAttribute("id");
    expect(screen.getByRole("checkbox", { name: "Mon" })).not.toHaveAttribute("aria-describedby");
  });
});

describe("Select", () => {
  it.each([
    ["7 options have no search box", 7, undefined, false],
    ["8 options have one", 8, undefined, true],
    ["the flag turns it off", 12, false, false],
    ["the flag turns it on", 2, true, true],
  ])("%s", async (_label, count, searchable, hasSearch) => {
    const user = userEvent.setup();
    render(<PickerHarness options={options(count)} searchable={searchable} />);
    await user.click(screen.getByRole("button", { name: /^Staff member/ }));
    expect(screen.queryByPlaceholderText("Search…") !== null).toBe(hasSearch);
  });

  it("opens from the keyboard on the selected row and chooses with Enter, returning the focus", async () => {
    const user = userEvent.setup();
    render(<PickerHarness initial="s2" />);
    const button = screen.getByRole("button", { name: /^Staff member/ });
    expect(button).toHaveTextContent("Ben Okafor");
    button.focus();
    await user.keyboard("{ArrowDown}");
    await user.keyboard("{ArrowDown}{ArrowDown}{ArrowDown}");
    await user.keyboard("{Enter}");
    expect(chosen()).toBe("s3");
    expect(screen.queryByRole("listbox")).not.toBeInTheDocument();
    expect(button).toHaveFocus();
  });

  it("moves with Home, End and Arrow Up, stopping at the ends", async () => {
    const user = userEvent.setup();
    render(<PickerHarness initial="s2" />);
    screen.getByRole("button", { name: /^Staff member/ }).focus();
    await user.keyboard("{Enter}{End}{ArrowUp}{Enter}");
    expect(chosen()).toBe("s2");
    await user.keyboard(" {Home}{ArrowUp}{Enter}");
    expect(chosen()).toBe("s1");
  });

  it("searches labels and sublabels, trimmed and case-blind, keeping the placeholder row", async () => {
    const user = userEvent.setup();
    render(<PickerHarness options={[...staff, ...options(6)]} placeholder="Unassigned" />);
    await user.click(screen.getByRole("button", { name: /^Staff member/ }));
    const search = screen.getByPlaceholderText("Search…");
    expect(search).toHaveFocus();
    await user.type(search, "  FULL ");
    expect(screen.getAllByRole("option").map((row) => row.textContent)).toEqual([
      "Unassigned",
      "Ben OkaforFull-time",
    ]);
    await user.keyboard("{ArrowDown}{Enter}");
    expect(chosen()).toBe("s2");
  });

  it.each([
    ["leaves only the placeholder row", "Unassigned", ["Unassigned"], false],
    ["says No matches without one", undefined, [], true],
  ])("with a query matching nothing %s", async (_label, placeholder, rows, noMatches) => {
    const user = userEvent.setup();
    render(<PickerHarness options={options(9)} placeholder={placeholder} />);
    await user.click(screen.getByRole("button", { name: /^Staff member/ }));
    await user.type(screen.getByPlaceholderText("Search…"), "zzz");
    expect(screen.queryAllByRole("option").map((row) => row.textContent)).toEqual(rows);
    expect(screen.queryByText("No matches") !== null).toBe(noMatches);
  });

  it("Tab chooses the highlighted row and moves on", async () => {
    const user = userEvent.setup();
    render(<PickerHarness />);
    screen.getByRole("button", { name: /^Staff member/ }).focus();
    await user.keyboard("{ArrowDown}{ArrowDown}");
    await user.tab();
    expect(chosen()).toBe("s2");
    expect(screen.getByRole("button", { name: "After" })).toHaveFocus();
  });

  it("chooses on click, and a press outside closes without a change", async () => {
    const user = userEvent.setup();
    render(<PickerHarness initial="s1" />);
    await user.click(screen.getByRole("button", { name: /^Staff member/ }));
    await user.click(screen.getByRole("button", { name: "After" }));
    expect(screen.queryByRole("listbox")).not.toBeInTheDocument();
    expect(chosen()).toBe("s1");
    await user.click(screen.getByRole("button", { name: /^Staff member/ }));
    await user.click(screen.getByRole("option", { name: "Cleo Ruiz Contractor" }));
    expect(chosen()).toBe("s3");
  });

  it("shows the placeholder, else the empty label, when nothing is selected", () => {
    render(
      <>
        <Select aria-label="A" value="" onChange={() => {}} options={staff} placeholder="Any client" />
        <Select aria-label="B" value="gone" onChange={() => {}} options={staff} />
      </>,
    );
    expect(screen.getByRole("button", { name: "A: Any client" })).toHaveTextContent("Any client");
    expect(screen.getByRole("button", { name: "B: Select…" })).toHaveTextContent("Select…");
  });

  it("opens upwards near the bottom of the window", async () => {
    const user = userEvent.setup();
    vi.spyOn(window, "innerHeight", "get").mockReturnValue(700);
    render(<PickerHarness />);
    const button = screen.getByRole("button", { name: /^Staff member/ });
    vi.spyOn(button, "getBoundingClientRect").mockReturnValue({
      top: 640,
      bottom: 680,
      left: 20,
      width: 240,
      right: 260,
      height: 40,
      x: 20,
      y: 640,
      toJSON: () => ({}),
    });
    await user.click(button);
    const list = screen.getByRole("listbox").parentElement!;
    expect(list).toHaveAttribute("data-placement", "above");
    expect(list.style.bottom).toBe("64px");
  });

  afterEach(() => {
    vi.restoreAllMocks();
  });
});

describe("Select list placement", () => {
  const button = { top: 100, bottom: 140, left: 10, width: 200 };
  it.each([
    ["room below: 4 px under the button", button, 800, 3, false, { top: 144 }],
    [
      "too low with room above: 4 px over it",
      { ...button, top: 600, bottom: 640 },
      700,
      3,
      false,
      { bottom: 104 },
    ],
    [
      "too low and no room above: still below",
      { ...button, top: 100, bottom: 140 },
      200,
      10,
      true,
      { top: 144 },
    ],
    ["exactly 8 px to spare stays below", { ...button, top: 500, bottom: 540 }, 684, 3, false, { top: 544 }],
  ])("%s", (_label, rect, windowHeight, rows, searchable, expected) => {
    expect(placeList(rect, windowHeight, rows, searchable)).toEqual({ left: 10, width: 200, ...expected });
  });

  it.each([
    [3, false, 136],
    [3, true, 184],
    [20, true, 320],
  ])("expects %i rows (search %s) to take %i px", (rows, searchable, height) => {
    expect(expectedListHeight(rows, searchable)).toBe(height);
  });
});
