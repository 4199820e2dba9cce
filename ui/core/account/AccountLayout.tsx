import type { ReactNode } from "react";
import { CalendarRange, Clock, Users } from "lucide-react";

const FEATURES = [
  { icon: CalendarRange, text: "Drag-and-drop shift scheduling" },
  { icon: Users, text: "Staff availability & assignments" },
  { icon: Clock, text: "Real-time clock-in tracking" },
];

export function ProductMark({ className = "h-10 w-10" }: { className?: string }) {
  return <img src="/favicon.svg" alt="" aria-hidden="true" className={className} />;
}

interface AccountLayoutProps {
  slogan: [string, string];
  text: string;
  /** The three feature lines are shown on sign-in and sign-up, not on the reset screen. */
  showFeatures?: boolean;
  children: ReactNode;
}

/** The frame shared by the screens reachable without a session. */
export function AccountLayout({ slogan, text, showFeatures = true, children }: AccountLayoutProps) {
  return (
    <div className="flex min-h-full bg-white dark:bg-gray-950">
      <aside
        data-testid="account-panel"
        className="relative hidden w-[44%] max-w-xl shrink-0 flex-col justify-between overflow-hidden bg-gradient-to-br from-indigo-600 via-indigo-700 to-violet-800 p-12 text-white lg:flex"
      >
        <div aria-hidden="true" className="pointer-events-none absolute inset-0">
          <div className="absolute -top-24 -right-24 h-72 w-72 rounded-full bg-white/10" />
          <div className="absolute bottom-10 -left-20 h-56 w-56 rounded-full bg-cyan-300/10" />
          <div className="absolute right-10 bottom-40 grid grid-cols-7 gap-1.5 opacity-30">
            {Array.from({ length: 28 }, (_, i) => (
              <span key={i} className={`h-3 w-6 rounded-sm ${i % 5 === 0 ? "bg-cyan-200" : "bg-white/60"}`} />
            ))}
          </div>
        </div>
        <div className="relative flex items-center gap-3">
          <ProductMark className="h-10 w-10 rounded-xl ring-1 ring-white/30" />
          <span className="text-lg font-semibold tracking-tight">Rotaly Scheduling</span>
        </div>
        <div className="relative space-y-6">
          <h2 className="text-4xl leading-tight font-semibold tracking-tight">
            {slogan[0]}
            <br />
            <span className="text-cyan-200">{slogan[1]}</span>
          </h2>
          <p className="max-w-sm text-base text-indigo-100">{text}</p>
          {showFeatures && (
            <ul className="space-y-3">
              {FEATURES.map(({ icon: Icon, text: feature }) => (
                <li key={feature} className="flex items-center gap-3 text-sm text-indigo-50">
                  <span className="flex h-8 w-8 items-center justify-center rounded-lg bg-white/15">
                    <Icon className="h-4 w-4" aria-hidden="true" />
                  </span>
                  {feature}
                </li>
              ))}
            </ul>
          )}
        </div>
        <p className="relative text-xs text-indigo-200">Workforce scheduling for shift-based teams</p>
      </aside>
      <main className="flex flex-1 items-center justify-center px-6 py-12">
        <div className="w-full max-w-sm">
          <div className="mb-8 flex items-center gap-3 lg:hidden">
            <ProductMark className="h-9 w-9 rounded-lg" />
            <span className="text-lg font-semibold tracking-tight">Rotaly Scheduling</span>
          </div>
          {children}
        </div>
      </main>
    </div>
  );
}
