import { linkClass } from "./FormParts";

/** "Didn't get the code?" followed by the countdown, or the resend button once it reaches 0. */
export function ResendLine({ seconds, onResend }: { seconds: number; onResend: () => void }) {
  return (
    <p className="mt-6 text-center text-sm text-gray-600 dark:text-gray-400">
      Didn't get the code?{" "}
      {seconds > 0 ? (
        <span className="tabular-nums">Resend in {seconds}s</span>
      ) : (
        <button type="button" onClick={onResend} className={linkClass}>
          Resend code
        </button>
      )}
    </p>
  );
}
