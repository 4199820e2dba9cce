// The last answer of each GET address that came with an ETag, so a timed reload can ask
// "changed since?" and reuse the answer on 304. Small and in memory only: the least
// recently used address goes first, and sign-out empties it.

export const ANSWER_CACHE_SIZE = 32;

export interface CachedAnswer {
  etag: string;
  /** The parsed answer, shared with whoever asked: answers are read, never changed. */
  value: unknown;
}

export class AnswerCache {
  private readonly entries = new Map<string, CachedAnswer>();

  constructor(private readonly capacity = ANSWER_CACHE_SIZE) {}

  get(address: string): CachedAnswer | undefined {
    const entry = this.entries.get(address);
    if (entry !== undefined) {
      // Map keeps insertion order: re-inserting marks the entry as the newest.
      this.entries.delete(address);
      this.entries.set(address, entry);
    }
    return entry;
  }

  set(address: string, entry: CachedAnswer): void {
    this.entries.delete(address);
    this.entries.set(address, entry);
    while (this.entries.size > this.capacity) {
      const oldest = this.entries.keys().next().value as string;
      this.entries.delete(oldest);
    }
  }

  delete(address: string): void {
    this.entries.delete(address);
  }

  clear(): void {
    this.entries.clear();
  }

  get size(): number {
    return this.entries.size;
  }
}
