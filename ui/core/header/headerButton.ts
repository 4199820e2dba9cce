/** The look of the small round buttons at the right end of the title bar. */
export const headerButtonClass =
  "relative flex h-7 w-7 items-center justify-center rounded-md text-gray-500 transition hover:bg-gray-200/70 hover:text-gray-900 focus-visible:outline-2 focus-visible:outline-indigo-500 aria-expanded:bg-gray-200/70 aria-expanded:text-gray-900 dark:text-gray-400 dark:hover:bg-gray-700/70 dark:hover:text-white dark:aria-expanded:bg-gray-700/70 dark:aria-expanded:text-white";
