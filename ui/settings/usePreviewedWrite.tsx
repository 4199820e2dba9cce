import { useCallback, useRef, useState, type ReactNode } from "react";
import { ConfirmDialog } from "../core/dialogs/ConfirmDialog";
import { dryRunHasEffect, isDryRun } from "./dryRun";
import type { DryRun } from "./types";

export interface PreviewedWrite<T> {
  /** Sends the write with `?dry_run=true`. */
  preview: () => Promise<DryRun>;
  /** Sends the write itself. */
  save: () => Promise<T>;
  /** Words of the dialog shown when the preview reports an effect. */
  title: string;
  confirmLabel: string;
  danger?: boolean;
}

/** What a previewed write ended in. */
export type WriteOutcome<T> = { done: true; value: T } | { done: false };

interface Pending {
  title: string;
  summary: string;
  confirmLabel: string;
  danger: boolean;
  answer: (go: boolean) => void;
}

/**
 * Runs writes through their dry run first: no effect on existing work saves at
 * once; an effect asks in a ConfirmDialog with the service's sentence. A
 * refusal of the dry run reaches the caller like a refusal of the save. Render
 * `dialog` once in the component.
 */
export function usePreviewedWrite(): {
  run: <T>(write: PreviewedWrite<T>) => Promise<WriteOutcome<T>>;
  dialog: ReactNode;
} {
  const [pending, setPending] = useState<Pending | null>(null);
  const pendingRef = useRef<Pending | null>(null);

  const run = useCallback(async <T,>(write: PreviewedWrite<T>): Promise<WriteOutcome<T>> => {
    const answer: unknown = await write.preview();
    // A service that stored the write instead of previewing it answered the save itself.
    if (!isDryRun(answer)) return { done: true, value: answer as T };
    if (dryRunHasEffect(answer)) {
      const go = await new Promise<boolean>((resolve) => {
        const next: Pending = {
          title: write.title,
          summary: answer.summary,
          confirmLabel: write.confirmLabel,
          danger: write.danger ?? false,
          answer: resolve,
        };
        pendingRef.current?.answer(false);
        pendingRef.current = next;
        setPending(next);
      });
      pendingRef.current = null;
      setPending(null);
      if (!go) return { done: false };
    }
    return { done: true, value: await write.save() };
  }, []);

  const dialog = pending ? (
    <ConfirmDialog
      title={pending.title}
      message={pending.summary}
      confirmLabel={pending.confirmLabel}
      danger={pending.danger}
      onConfirm={() => pending.answer(true)}
      onCancel={() => pending.answer(false)}
    />
  ) : null;

  return { run, dialog };
}
