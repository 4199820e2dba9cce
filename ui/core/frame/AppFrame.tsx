import { Suspense, useEffect } from "react";
import { Outlet, useLocation } from "react-router";
import { featureFlags } from "../reference";
import { loadOrgTimeZones } from "../time";
import { ScreenErrorBoundary } from "./ScreenErrorBoundary";
import { Sidebar } from "./Sidebar";
import { CenteredSpinner } from "./Spinner";
import { TitleBar } from "./TitleBar";
import { UpdateBanner } from "./UpdateBanner";

/** The signed-in window: title bar on top, sidebar on the left, the current screen in the rest. */
export function AppFrame() {
  const { pathname } = useLocation();

  useEffect(() => {
    void featureFlags.getState().fetch();
    loadOrgTimeZones().catch((error: unknown) =>
      console.error("Could not load the organisation's time zones:", error),
    );
  }, []);

  return (
    <div className="flex h-full flex-col">
      <UpdateBanner />
      <TitleBar />
      <div className="flex min-h-0 flex-1">
        <Sidebar />
        <main className="min-w-0 flex-1 overflow-auto bg-white dark:bg-gray-950">
          <ScreenErrorBoundary resetKey={pathname}>
            <Suspense fallback={<CenteredSpinner />}>
              <Outlet />
            </Suspense>
          </ScreenErrorBoundary>
        </main>
      </div>
    </div>
  );
}
