// The "Describe the shift" box of the new-shift form: one line of plain words, parsed by the
// host into one draft that fills the form. The fill never saves.
import { useState } from "react";
import { errorText } from "../../core/dialogs/errorText";
import { inputClass, secondaryButton } from "../editor/formParts";
import type { ShiftDraft } from "./drafts";
import { parseShiftRequest } from "./parsing";

export interface DescribeShiftBoxProps {
  onDraft: (draft: ShiftDraft) => void;
  /** The parser; the host's command unless a test gives another. */
  parse?: (text: string) => Promise<ShiftDraft>;
}

export function DescribeShiftBox({ onDraft, parse = parseShiftRequest }: DescribeShiftBoxProps) {
  const [text, setText] = useState("");
  const [working, setWorking] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const fill = async () => {
    const request = text.trim();
    if (!request || working) return;
    setError(null);
    setWorking(true);
    try {
      onDraft(await parse(request));
    } catch (e) {
      setError(errorText(e, "Could not read that description"));
    } finally {
      setWorking(false);
    }
  };

  return (
    <section className="space-y-1.5 rounded-lg border border-blue-200 bg-blue-50/60 p-3 dark:border-blue-900 dark:bg-blue-950/30">
      <label htmlFor="describe-shift" className="block text-sm font-medium text-gray-800 dark:text-gray-200">
        Describe the shift
      </label>
      <div className="flex gap-2">
        <input
          id="describe-shift"
          type="text"
          value={text}
          placeholder="e.g. Mon–Fri 9–5 at Downtown"
          onChange={(e) => setText(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter") {
              e.preventDefault();
              void fill();
            }
          }}
          className={inputClass}
        />
        <button
          type="button"
          className={secondaryButton + " shrink-0"}
          disabled={working || text.trim() === ""}
          onClick={() => void fill()}
        >
          {working ? "…" : "Fill"}
        </button>
      </div>
      <p className="text-xs text-gray-600 dark:text-gray-400">
        Parsed on this computer — nothing leaves the device. Review the fields before saving.
      </p>
      {error && (
        <p role="alert" className="text-sm text-red-600 dark:text-red-400">
          {error}
        </p>
      )}
    </section>
  );
}
