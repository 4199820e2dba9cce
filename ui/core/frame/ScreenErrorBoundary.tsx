import { Component, type ErrorInfo, type ReactNode } from "react";
import { AlertTriangle } from "lucide-react";

interface Props {
  children: ReactNode;
  /** A change (the route) that clears a previous failure. */
  resetKey?: unknown;
}

interface State {
  error: Error | null;
  resetKey: unknown;
}

function asError(thrown: unknown): Error {
  return thrown instanceof Error ? thrown : new Error(String(thrown));
}

/** Contains a screen that fails to render (or to load) so the frame around it keeps working. */
export class ScreenErrorBoundary extends Component<Props, State> {
  state: State = { error: null, resetKey: this.props.resetKey };

  static getDerivedStateFromError(thrown: unknown): Partial<State> {
    return { error: asError(thrown) };
  }

  static getDerivedStateFromProps(props: Props, state: State): Partial<State> | null {
    if (props.resetKey !== state.resetKey) return { error: null, resetKey: props.resetKey };
    return null;
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error("Screen failed to render:", error, info.componentStack);
  }

  render() {
    const { error } = this.state;
    if (error === null) return this.props.children;
    return (
      <div className="flex h-full items-center justify-center p-8">
        <div className="max-w-lg text-center">
          <AlertTriangle className="mx-auto h-10 w-10 text-amber-500" aria-hidden="true" />
          <h2 className="mt-4 text-lg font-semibold text-gray-900 dark:text-white">Something went wrong</h2>
          <p className="mt-2 rounded-md bg-gray-100 px-3 py-2 font-mono text-xs break-words text-gray-700 dark:bg-gray-800 dark:text-gray-300">
            {error.message}
          </p>
          <button
            type="button"
            onClick={() => this.setState({ error: null })}
            className="mt-4 text-sm font-medium text-indigo-600 hover:text-indigo-500 hover:underline dark:text-indigo-400"
          >
            Try again
          </button>
        </div>
      </div>
    );
  }
}
