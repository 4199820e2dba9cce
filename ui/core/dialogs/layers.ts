import { useCallback, useEffect, useRef } from "react";

/*
 * Which dialog is on top, and whether a Select list is open. Escape belongs to
 * the top-most dialog only, and not even to that one while a Select list is
 * open: then it just closes the list.
 */

const dialogStack: symbol[] = [];
let openSelectLists = 0;

/** Registers a dialog for as long as the calling component is shown; returns a check for "on top". */
export function useDialogLayer(): () => boolean {
  const id = useRef(Symbol("dialog"));
  useEffect(() => {
    const layer = id.current;
    dialogStack.push(layer);
    return () => {
      const index = dialogStack.lastIndexOf(layer);
      if (index >= 0) dialogStack.splice(index, 1);
    };
  }, []);
  return useCallback(() => dialogStack[dialogStack.length - 1] === id.current, []);
}

/** Counts a Select list as open while `open` is true. */
export function useSelectListRegistration(open: boolean): void {
  useEffect(() => {
    if (!open) return;
    openSelectLists += 1;
    return () => {
      openSelectLists -= 1;
    };
  }, [open]);
}

export function isSelectListOpen(): boolean {
  return openSelectLists > 0;
}
