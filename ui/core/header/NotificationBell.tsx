import { useCallback, useEffect, useState } from "react";
import { Bell, Check } from "lucide-react";
import { formatDistanceToNow } from "date-fns";
import { sessionStore } from "../stores/sessionStore";
import {
  getNotifications,
  getUnreadCount,
  markAllNotificationsRead,
  markNotificationRead,
  type NotificationRecord,
} from "./api";
import { HeaderMenu } from "./HeaderMenu";

export const NOTIFICATION_POLL_MS = 30_000;

export function badgeText(count: number): string {
  return count > 9 ? "9+" : String(count);
}

function timeAgo(createdAt: string): string {
  const when = new Date(createdAt);
  return Number.isNaN(when.getTime()) ? "" : formatDistanceToNow(when, { addSuffix: true });
}

export function NotificationBell() {
  const userId = sessionStore((state) => state.userId);
  const [open, setOpen] = useState(false);
  const [items, setItems] = useState<NotificationRecord[]>([]);
  const [count, setCount] = useState(0);

  // Both reads together; whichever load answers last sets the list. Failures
  // keep what is shown.
  const load = useCallback(async () => {
    try {
      const [list, unread] = await Promise.all([getNotifications(), getUnreadCount()]);
      setItems(list);
      setCount(unread);
    } catch (error) {
      console.error("Could not load notifications:", error);
    }
  }, []);

  useEffect(() => {
    if (userId === null) return;
    void load();
    const timer = setInterval(() => void load(), NOTIFICATION_POLL_MS);
    return () => clearInterval(timer);
  }, [userId, load]);

  function toggle() {
    if (!open) void load();
    setOpen(!open);
  }

  async function markAll() {
    try {
      await markAllNotificationsRead();
      setItems((list) => list.map((item) => ({ ...item, read: true })));
      setCount(0);
    } catch (error) {
      console.error("Could not mark notifications read:", error);
    }
  }

  async function markOne(item: NotificationRecord) {
    if (item.read) return;
    try {
      await markNotificationRead(item.id);
      setItems((list) => list.map((other) => (other.id === item.id ? { ...other, read: true } : other)));
      setCount((n) => Math.max(0, n - 1));
    } catch (error) {
      console.error("Could not mark the notification read:", error);
    }
  }

  const close = useCallback(() => setOpen(false), []);

  return (
    <HeaderMenu
      open={open}
      onToggle={toggle}
      onClose={close}
      title="Notifications"
      panelLabel="Notifications"
      button={
        <>
          <Bell className="h-4 w-4" aria-hidden="true" />
          {count > 0 && (
            <span
              aria-hidden="true"
              data-testid="notification-badge"
              className="absolute -top-1 -right-1 flex h-4 min-w-4 items-center justify-center rounded-full bg-red-600 px-1 text-[10px] leading-none font-semibold text-white ring-2 ring-gray-50 dark:ring-gray-900"
            >
              {badgeText(count)}
            </span>
          )}
        </>
      }
    >
      <div className="flex items-center justify-between border-b border-gray-100 px-4 py-3 dark:border-gray-700">
        <h2 className="text-sm font-semibold">Notifications</h2>
        {count > 0 && (
          <button
            type="button"
            onClick={() => void markAll()}
            className="flex items-center gap-1 text-xs font-medium text-indigo-600 hover:text-indigo-500 dark:text-indigo-400"
          >
            <Check className="h-3.5 w-3.5" aria-hidden="true" /> Mark all read
          </button>
        )}
      </div>
      <div className="max-h-80 overflow-y-auto">
        {items.length === 0 ? (
          <p className="px-4 py-8 text-center text-sm text-gray-500 dark:text-gray-400">No notifications</p>
        ) : (
          <ul className="divide-y divide-gray-100 dark:divide-gray-700">
            {items.map((item) => (
              <li key={item.id}>
                <button
                  type="button"
                  onClick={() => void markOne(item)}
                  className={`flex w-full gap-3 px-4 py-3 text-left transition ${
                    item.read
                      ? "cursor-default"
                      : "bg-indigo-50/70 hover:bg-indigo-50 dark:bg-indigo-950/30 dark:hover:bg-indigo-950/50"
                  }`}
                >
                  <span className="min-w-0 flex-1">
                    <span
                      className={`block truncate text-sm ${item.read ? "text-gray-700 dark:text-gray-300" : "font-semibold"}`}
                    >
                      {item.title}
                    </span>
                    <span className="mt-0.5 block text-xs text-gray-600 dark:text-gray-400">{item.body}</span>
                    <span className="mt-1 block text-[11px] text-gray-600 dark:text-gray-400">
                      {timeAgo(item.created_at)}
                    </span>
                  </span>
                  {!item.read && (
                    <span aria-label="Unread" className="mt-1.5 h-2 w-2 shrink-0 rounded-full bg-blue-500" />
                  )}
                </button>
              </li>
            ))}
          </ul>
        )}
      </div>
    </HeaderMenu>
  );
}
