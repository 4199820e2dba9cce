import { initialsOf } from "./initials";

export function InitialsAvatar({ name, size = "sm" }: { name: string; size?: "sm" | "lg" }) {
  const box = size === "lg" ? "h-10 w-10 text-sm" : "h-6 w-6 text-[10px]";
  return (
    <span
      aria-hidden="true"
      className={`${box} flex shrink-0 items-center justify-center rounded-full bg-gradient-to-br from-indigo-500 to-violet-600 font-semibold text-white`}
    >
      {initialsOf(name)}
    </span>
  );
}
