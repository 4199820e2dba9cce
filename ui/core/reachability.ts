import { create } from "zustand";

// Whether the scheduling service can be reached. The transport reports every
// network failure and every answer; while the service is away a probe retries
// with growing pauses, and the first answer (the probe's or any request's)
// clears the notice. Screens are not told: they keep what they last showed.

export const FIRST_RETRY_MS = 1_000;
export const LONGEST_RETRY_MS = 30_000;

/** The pause before retry number `attempt` (0-based): 1 s, doubling, never above 30 s. */
export function retryDelay(attempt: number): number {
  return Math.min(FIRST_RETRY_MS * 2 ** Math.max(0, attempt), LONGEST_RETRY_MS);
}

export function unreachableText(address: string): string {
  return `Can't reach the scheduling service at ${address}. Retrying…`;
}

/** What a request that got no answer fails with: a sentence for the screen, the fetch error as its cause. */
export class ServiceUnreachableError extends Error {
  constructor(cause: unknown) {
    super("Can't reach the scheduling service.", { cause });
    this.name = "ServiceUnreachableError";
  }
}

/** A fetch that rejected before any answer (the network, not the service, failed), raw or as the transport reports it. */
export function isNetworkFailure(error: unknown): boolean {
  return error instanceof TypeError || error instanceof ServiceUnreachableError;
}

export interface ReachabilityState {
  unreachable: boolean;
  /** The pause before the next probe, in milliseconds; null while reachable. */
  nextRetryMs: number | null;
}

export const reachabilityStore = create<ReachabilityState>()(() => ({
  unreachable: false,
  nextRetryMs: null,
}));

/** Resolves once anything answered (any status); rejects when the network failed again. */
export type Probe = () => Promise<unknown>;

let attempt = 0;
let timer: ReturnType<typeof setTimeout> | null = null;

function scheduleProbe(probe: Probe): void {
  const delay = retryDelay(attempt);
  attempt += 1;
  reachabilityStore.setState({ unreachable: true, nextRetryMs: delay });
  timer = setTimeout(() => {
    timer = null;
    probe().then(
      () => reportAnswer(),
      () => {
        if (reachabilityStore.getState().unreachable && timer === null) scheduleProbe(probe);
      },
    );
  }, delay);
}

/** A request could not reach the service: show the notice and start probing (once). */
export function reportUnreachable(probe: Probe): void {
  if (reachabilityStore.getState().unreachable) return;
  attempt = 0;
  scheduleProbe(probe);
}

/** The service answered something: hide the notice and stop probing. */
export function reportAnswer(): void {
  if (timer !== null) clearTimeout(timer);
  timer = null;
  attempt = 0;
  if (reachabilityStore.getState().unreachable)
    reachabilityStore.setState({ unreachable: false, nextRetryMs: null });
}
