import { lazy, Suspense } from "react";
import { BrowserRouter, Navigate, Route, Routes } from "react-router";
import { SessionBootstrap } from "../stores/SessionBootstrap";
import { RequirePermission, RequireRole, RequireSession } from "./guards";
import { ServiceNotice } from "./ServiceNotice";
import { OperatorShortcut } from "./OperatorShortcut";
import * as Screens from "./screens";
import { CenteredSpinner } from "./Spinner";
import { UpdateGate } from "./UpdateGate";

const OWNER_OR_MANAGER = ["owner", "manager"];

// The signed-in frame (title bar, sidebar, header menus) is its own chunk: the sign-in
// screen, the first thing most starts show, paints without it.
const AppFrame = lazy(async () => ({ default: (await import("./AppFrame")).AppFrame }));

/** The route table; rendered inside a router (the browser's history in the app, memory in tests). */
export function AppRoutes() {
  return (
    <>
      <OperatorShortcut />
      <SessionBootstrap />
      <ServiceNotice />
      <Suspense fallback={<CenteredSpinner />}>
        <Routes>
          <Route path="/login" element={<Screens.LoginPage />} />
          <Route path="/signup" element={<Screens.SignupPage />} />
          <Route path="/forgot-password" element={<Screens.ForgotPasswordPage />} />
          <Route path="/admin/login" element={<Screens.AdminLoginPage />} />
          <Route path="/admin" element={<Screens.AdminPage />} />
          <Route
            path="/"
            element={
              <RequireSession>
                <AppFrame />
              </RequireSession>
            }
          >
            <Route index element={<Navigate to="/dashboard" replace />} />
            <Route path="dashboard" element={<Screens.DashboardPage />} />
            <Route path="schedule" element={<Screens.SchedulePage />} />
            <Route path="staff" element={<Screens.StaffPage />} />
            <Route path="staff/:id" element={<Screens.StaffProfilePage />} />
            <Route path="clients" element={<Screens.ClientsPage />} />
            <Route path="clients/:id" element={<Screens.ClientProfilePage />} />
            <Route path="whos-in" element={<Screens.WhosInPage />} />
            <Route
              path="attendance"
              element={
                <RequirePermission permission="reports.view">
                  <Screens.AttendancePage />
                </RequirePermission>
              }
            />
            <Route
              path="swap-requests"
              element={
                <RequirePermission permission="requests.view">
                  <Screens.SwapRequestsPage />
                </RequirePermission>
              }
            />
            <Route path="reports" element={<Screens.ReportsPage />} />
            <Route
              path="settings"
              element={
                <RequireRole roles={OWNER_OR_MANAGER}>
                  <Screens.SettingsPage />
                </RequireRole>
              }
            />
            <Route
              path="agents"
              element={
                <RequirePermission permission="agents.manage">
                  <Screens.AgentsPage />
                </RequirePermission>
              }
            />
            <Route
              path="agents/:id"
              element={
                <RequirePermission permission="agents.manage">
                  <Screens.AgentDetailPage />
                </RequirePermission>
              }
            />
            <Route
              path="audit-log"
              element={
                <RequireRole roles={OWNER_OR_MANAGER}>
                  <Screens.AuditLogPage />
                </RequireRole>
              }
            />
          </Route>
          {/* Anything else: an empty window body. */}
          <Route path="*" element={null} />
        </Routes>
      </Suspense>
    </>
  );
}

export default function App() {
  return (
    <UpdateGate>
      <BrowserRouter>
        <AppRoutes />
      </BrowserRouter>
    </UpdateGate>
  );
}
