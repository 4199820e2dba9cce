import { useEffect, useState } from "react";

export interface Loaded<T> {
  data: T | null;
  loading: boolean;
  failed: boolean;
}

/**
 * Loads when first shown and whenever `key` changes; an answer that arrives after the key moved
 * on, or after the caller went away, is dropped. A failure is logged.
 */
export function useLoad<T>(load: () => Promise<T>, key: string, what: string): Loaded<T> {
  const [state, setState] = useState<Loaded<T> & { key: string | null }>({
    data: null,
    loading: true,
    failed: false,
    key: null,
  });
  useEffect(() => {
    let current = true;
    setState((s) => ({ ...s, loading: true, failed: false, key }));
    load().then(
      (data) => {
        if (current) setState({ data, loading: false, failed: false, key });
      },
      (error: unknown) => {
        console.error(`Could not load ${what}`, error);
        if (current) setState({ data: null, loading: false, failed: true, key });
      },
    );
    return () => {
      current = false;
    };
    // The key stands for everything `load` reads.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key]);
  return { data: state.data, loading: state.loading || state.key !== key, failed: state.failed };
}
