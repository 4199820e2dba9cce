// Saves text as a file through the web view's download mechanism (a blob link).
export function saveTextFile(text: string, fileName: string, type: string): void {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const link = document.createElement("a");
  link.href = url;
  link.download = fileName;
  link.style.display = "none";
  document.body.appendChild(link);
  link.click();
  link.remove();
  // Revoking at once can cancel the download in some engines; give it a moment.
  setTimeout(() => URL.revokeObjectURL(url), 10_000);
}
