import { serviceRequest } from "../transport";

export interface NotificationRecord {
  id: string;
  title: string;
  body: string;
  created_at: string;
  read: boolean;
}

export interface ProfileRecord {
  full_name: string;
  email: string;
}

export interface ProfileUpdate {
  full_name?: string;
  email?: string;
  current_password?: string;
  new_password?: string;
}

export interface SupportContext {
  app_version: string;
  page: string;
  role: string;
}

export interface SupportRequest {
  subject: string;
  message: string;
  context: SupportContext;
}

export async function getNotifications(): Promise<NotificationRecord[]> {
  return serviceRequest<NotificationRecord[]>("GET", "/api/notifications");
}

export async function getUnreadCount(): Promise<number> {
  const answer = await serviceRequest<{ count: number }>("GET", "/api/notifications/unread-count");
  return answer.count;
}

export async function markNotificationRead(id: string): Promise<void> {
  await serviceRequest("POST", `/api/notifications/${id}/read`);
}

export async function markAllNotificationsRead(): Promise<void> {
  await serviceRequest("POST", "/api/notifications/read-all");
}

export async function sendSupportRequest(request: SupportRequest): Promise<void> {
  await serviceRequest("POST", "/api/support", request);
}

export async function getProfile(): Promise<ProfileRecord> {
  return serviceRequest<ProfileRecord>("GET", "/api/profile");
}

export async function updateProfile(update: ProfileUpdate): Promise<ProfileRecord> {
  return serviceRequest<ProfileRecord>("PUT", "/api/profile", update);
}
