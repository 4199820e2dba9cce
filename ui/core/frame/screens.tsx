import { lazy } from "react";

// Every screen is its own chunk: the first paint loads only the core.

export const LoginPage = lazy(() => import("../account/LoginPage"));
export const SignupPage = lazy(() => import("../account/SignupPage"));
export const ForgotPasswordPage = lazy(() => import("../account/ForgotPasswordPage"));

export const SchedulePage = lazy(() => import("../../scheduling/SchedulePage"));

export const AdminLoginPage = lazy(() => import("../../admin/AdminLoginPage"));
export const AdminPage = lazy(() => import("../../admin/AdminPage"));
export const DashboardPage = lazy(() => import("../../insight/DashboardPage"));
export const StaffPage = lazy(() => import("../../people/StaffPage"));
export const StaffProfilePage = lazy(() => import("../../people/StaffProfilePage"));
export const ClientsPage = lazy(() => import("../../people/ClientsPage"));
export const ClientProfilePage = lazy(() => import("../../people/ClientProfilePage"));
export const WhosInPage = lazy(() => import("../../attendance/WhosInPage"));
export const AttendancePage = lazy(() => import("../../attendance/AttendancePage"));
export const SwapRequestsPage = lazy(() => import("../../attendance/SwapRequestsPage"));
export const ReportsPage = lazy(() => import("../../insight/ReportsPage"));
export const SettingsPage = lazy(() => import("../../settings/SettingsPage"));
export const AgentsPage = lazy(() => import("../../agents/AgentsPage"));
export const AgentDetailPage = lazy(() => import("../../agents/AgentDetailPage"));
export const AuditLogPage = lazy(() => import("../../insight/AuditLogPage"));
