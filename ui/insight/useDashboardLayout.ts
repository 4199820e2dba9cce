// The user's layout: loaded once, saved 800 ms after the last change. A failed load never lets a
// save replace the stored layout: the next change asks again, and only a successful answer makes
// saving safe (the widgets added meanwhile then go below the stored ones).
import { useCallback, useEffect, useRef, useState } from "react";
import { getDashboardLayout, saveDashboardLayout } from "./api";
import { mergeAfterRetry } from "./dashboardModel";
import { layoutFromAnswer } from "./grid";
import type { LayoutItem } from "./types";

export const SAVE_DELAY_MS = 800;

export function useDashboardLayout(isManager: boolean) {
  const [layout, setLayout] = useState<LayoutItem[]>([]);
  const [loaded, setLoaded] = useState(false);
  const current = useRef<LayoutItem[]>([]);
  const savable = useRef(false);
  const retrying = useRef(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const alive = useRef(true);
  const manager = useRef(isManager);
  useEffect(() => {
    manager.current = isManager;
  });

  const adopt = useCallback((next: LayoutItem[]) => {
    current.current = next;
    setLayout(next);
  }, []);

  const saveNow = useCallback(() => {
    timer.current = null;
    saveDashboardLayout(current.current).catch((error: unknown) =>
      console.error("Could not save the dashboard layout", error),
    );
  }, []);

  const scheduleSave = useCallback(() => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = setTimeout(saveNow, SAVE_DELAY_MS);
  }, [saveNow]);

  useEffect(() => {
    alive.current = true;
    getDashboardLayout()
      .then((answer) => {
        if (!alive.current) return;
        savable.current = true;
        adopt(layoutFromAnswer(answer?.layout, manager.current));
        scheduleSave();
      })
      .catch((error: unknown) => {
        console.error("Could not load the dashboard layout", error);
        if (alive.current) adopt([]);
      })
      .finally(() => {
        if (alive.current) setLoaded(true);
      });
    return () => {
      alive.current = false;
      // A change made just before leaving is still saved.
      if (timer.current !== null) {
        clearTimeout(timer.current);
        saveNow();
      }
    };
  }, [adopt, scheduleSave, saveNow]);

  const change = useCallback(
    (update: (layout: LayoutItem[]) => LayoutItem[]) => {
      adopt(update(current.current));
      if (savable.current) {
        scheduleSave();
        return;
      }
      if (retrying.current) return;
      retrying.current = true;
      getDashboardLayout()
        .then((answer) => {
          if (!alive.current) return;
          savable.current = true;
          adopt(mergeAfterRetry(layoutFromAnswer(answer?.layout, manager.current), current.current));
          scheduleSave();
        })
        .catch((error: unknown) => console.error("Could not load the dashboard layout", error))
        .finally(() => {
          retrying.current = false;
        });
    },
    [adopt, scheduleSave],
  );

  return { layout, loaded, change };
}
