import { useCallback, useEffect, useRef } from "react";

/*
 * Which dialog is on top, and whether a Select list is open. Escape belongs to
 * the top-most dialog only, and not even to that one while a Select list is
 * open: then it just closes the list.
 */

interface Layer {
  id: symbol;
  /** Confirmation dialogs (1) always sit above ordinary dialogs (0). */
  level: number;
}

const dialogStack: Layer[] = [];
let openSelectLists = 0;

function topLayer(): Layer | undefined {
  // Among the highest level, the one opened last.
  let top: Layer | undefined;
  for (const layer of dialogStack) if (!top || layer.level >= top.level) top = layer;
  return top;
}

/**
 * Registers a dialog for as long as the calling component is shown; returns a
 * check for "on top". Levels matter because a confirmation rendered inside a
 * dialog mounts (and so registers) before the dialog around it.
 */
export function useDialogLayer(level: 0 | 1 = 0): () => boolean {
  const id = useRef(Symbol("dialog"));
  useEffect(() => {
    const layer = { id: id.current, level };
    dialogStack.push(layer);
    return () => {
      const index = dialogStack.indexOf(layer);
      if (index >= 0) dialogStack.splice(index, 1);
    };
  }, [level]);
  return useCallback(() => topLayer()?.id === id.current, []);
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
