// The "?" sheet: every key of the week board. Escape closes it and the focus goes back to the board.
import { Modal } from "../../core/dialogs/Modal";
import { BOARD_KEYS } from "./keyboard";

export function BoardKeysSheet({ onClose }: { onClose: () => void }) {
  return (
    <Modal title="Keyboard shortcuts" subtitle="Week board" width="md" onClose={onClose}>
      <table className="w-full text-sm">
        <caption className="sr-only">Keys of the week board</caption>
        <tbody>
          {BOARD_KEYS.map((k) => (
            <tr key={k.keys} className="border-b border-gray-100 last:border-b-0 dark:border-gray-700">
              <th scope="row" className="py-1.5 pr-4 text-left align-top font-normal whitespace-nowrap">
                <kbd className="rounded border border-gray-300 bg-gray-50 px-1.5 py-0.5 font-mono text-xs text-gray-800 dark:border-gray-600 dark:bg-gray-900 dark:text-gray-100">
                  {k.keys}
                </kbd>
              </th>
              <td className="py-1.5 text-gray-700 dark:text-gray-300">{k.does}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </Modal>
  );
}
