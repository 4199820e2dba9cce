import { ChevronDown, ChevronRight, Search } from "lucide-react";
import { useId, useMemo, useState } from "react";
import { useSearchParams } from "react-router";
import { inputClass } from "../parts";
import { DOC_SECTIONS } from "./content";
import { markWords, queryWords, searchSections } from "./search";
import type { DocBlock, DocSection, FactorRow } from "./types";

function Marked({ text, words }: { text: string; words: readonly string[] }) {
  return (
    <>
      {markWords(text, words).map((piece, index) =>
        piece.mark ? (
          <mark
            key={index}
            className="rounded-sm bg-yellow-200 text-inherit dark:bg-yellow-600/60 dark:text-white"
          >
            {piece.text}
          </mark>
        ) : (
          piece.text
        ),
      )}
    </>
  );
}

/** "+" green, "−" (U+2212) red, anything else grey. */
export function effectClass(effect: string): string {
  if (effect.startsWith("+")) return "text-green-700 dark:text-green-400";
  if (effect.startsWith("\u2212")) return "text-red-700 dark:text-red-400";
  return "text-gray-600 dark:text-gray-400";
}

function FactorTable({ rows, words }: { rows: FactorRow[]; words: readonly string[] }) {
  return (
    <div className="overflow-x-auto">
      <table className="w-full text-left text-sm">
        <thead className="border-b border-gray-200 text-xs text-gray-600 uppercase dark:border-gray-700 dark:text-gray-400">
          <tr>
            <th className="py-2 pr-3 font-medium">Factor</th>
            <th className="py-2 pr-3 font-medium">Score effect</th>
            <th className="py-2 font-medium">Notes</th>
          </tr>
        </thead>
        <tbody className="divide-y divide-gray-100 dark:divide-gray-700">
          {rows.map((row) => (
            <tr key={row.factor}>
              <td className="py-2 pr-3 text-gray-900 dark:text-gray-100">
                <Marked text={row.factor} words={words} />
              </td>
              <td className={`py-2 pr-3 font-mono whitespace-nowrap ${effectClass(row.effect)}`}>
                <Marked text={row.effect} words={words} />
              </td>
              <td className="py-2 text-gray-600 dark:text-gray-400">
                <Marked text={row.notes} words={words} />
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

function Block({ block, words }: { block: DocBlock; words: readonly string[] }) {
  switch (block.kind) {
    case "p":
      return (
        <p>
          <Marked text={block.text} words={words} />
        </p>
      );
    case "list":
      return (
        <ul className="list-disc space-y-1 pl-5">
          {block.items.map((item) => (
            <li key={item}>
              <Marked text={item} words={words} />
            </li>
          ))}
        </ul>
      );
    case "code":
      return (
        <pre className="overflow-x-auto rounded-lg bg-gray-100 p-3 font-mono text-xs text-gray-900 dark:bg-gray-900 dark:text-gray-100">
          <Marked text={block.text} words={words} />
        </pre>
      );
    case "table":
      return <FactorTable rows={block.rows} words={words} />;
  }
}

function DocCard({
  section,
  words,
  open,
  onToggle,
}: {
  section: DocSection;
  words: readonly string[];
  open: boolean;
  onToggle: () => void;
}) {
  const bodyId = useId();
  const Chevron = open ? ChevronDown : ChevronRight;
  return (
    <article className="rounded-xl border border-gray-200 bg-white dark:border-gray-700 dark:bg-gray-800">
      <h3>
        <button
          type="button"
          aria-expanded={open}
          aria-controls={bodyId}
          onClick={onToggle}
          className="flex w-full items-start gap-2 rounded-xl px-5 py-4 text-left focus-visible:ring-2 focus-visible:ring-indigo-500 focus-visible:outline-none"
        >
          <Chevron className="mt-0.5 h-4 w-4 shrink-0 text-gray-500 dark:text-gray-400" aria-hidden="true" />
          <span className="min-w-0">
            <span className="block text-base font-semibold text-gray-900 dark:text-gray-100">
              <Marked text={section.title} words={words} />
            </span>
            {!open && (
              <span className="mt-0.5 block text-sm font-normal text-gray-600 dark:text-gray-400">
                <Marked text={section.summary} words={words} />
              </span>
            )}
          </span>
        </button>
      </h3>
      {open && (
        <div id={bodyId} className="space-y-3 px-5 pb-5 pl-11 text-sm text-gray-800 dark:text-gray-200">
          <p className="text-gray-600 italic dark:text-gray-400">
            <Marked text={section.summary} words={words} />
          </p>
          {section.body.map((block, index) => (
            <Block key={index} block={block} words={words} />
          ))}
        </div>
      )}
    </article>
  );
}

export function DocsTab() {
  const searchId = useId();
  const [params, setParams] = useSearchParams();
  const query = params.get("q") ?? "";
  const words = useMemo(() => queryWords(query), [query]);
  const found = useMemo(() => searchSections(DOC_SECTIONS, query), [query]);
  // Collapsed cards, per query: a new search opens every card it finds.
  const [collapsed, setCollapsed] = useState<{ query: string; ids: ReadonlySet<string> }>({
    query,
    ids: new Set(),
  });
  const closed = collapsed.query === query ? collapsed.ids : new Set<string>();

  const toggle = (id: string) => {
    const next = new Set(closed);
    if (next.has(id)) next.delete(id);
    else next.add(id);
    setCollapsed({ query, ids: next });
  };

  const search = (text: string) =>
    setParams(
      (held) => {
        const next = new URLSearchParams(held);
        next.set("tab", "docs");
        if (text === "") next.delete("q");
        else next.set("q", text);
        return next;
      },
      { replace: true },
    );

  return (
    <div className="space-y-4">
      <div>
        <h2 className="text-lg font-semibold text-gray-900 dark:text-gray-100">System documentation</h2>
        <p className="mt-1 text-sm text-gray-600 dark:text-gray-400">
          Reference for how Rotaly&apos;s built-in algorithms and rules work.
        </p>
      </div>
      <div role="search" className="relative max-w-md">
        <label htmlFor={searchId} className="sr-only">
          Search the docs
        </label>
        <Search
          className="pointer-events-none absolute top-2.5 left-3 h-4 w-4 text-gray-500 dark:text-gray-400"
          aria-hidden="true"
        />
        <input
          id={searchId}
          type="search"
          placeholder="Search the docs…"
          className={`${inputClass} w-full pl-9`}
          value={query}
          onChange={(event) => search(event.target.value)}
        />
      </div>
      {words.length > 0 && (
        <p role="status" className="text-sm text-gray-600 dark:text-gray-400">
          {found.length === 0
            ? `No sections match “${query.trim()}”`
            : `${found.length} ${found.length === 1 ? "section matches" : "sections match"}`}
        </p>
      )}
      {found.map((section) => (
        <DocCard
          key={section.id}
          section={section}
          words={words}
          open={!closed.has(section.id)}
          onToggle={() => toggle(section.id)}
        />
      ))}
    </div>
  );
}
