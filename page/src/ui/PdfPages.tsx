import { useEffect, useRef, useState } from "preact/hooks";
import type { CommandClient, PdfPages as PdfPageSizes } from "../platform/commands";
import { errorText } from "./errorText";

export type PdfReader = Pick<CommandClient, "pdfPageCount" | "renderPdfPage">;
type PageSize = PdfPageSizes["pages"][number];

/** A PDF's pages in the window; each is drawn by the host only once it comes near the view. */
export function PdfPages({ path, reader }: { path: string; reader: PdfReader }) {
  const [pages, setPages] = useState<PageSize[] | string>([]);
  useEffect(() => {
    reader.pdfPageCount(path).then(
      (answer) => setPages(answer.pages),
      (failure) => setPages(errorText(failure)),
    );
  }, [path, reader]);
  if (typeof pages === "string") return <p class="pdf-error">{pages}</p>;
  return (
    <div class="pdf-pages">
      {pages.map((size, index) => (
        <PdfPage key={`${path}#${index}`} path={path} index={index} size={size} reader={reader} />
      ))}
    </div>
  );
}

function PdfPage({ path, index, size, reader }: { path: string; index: number; size: PageSize; reader: PdfReader }) {
  const box = useRef<HTMLDivElement>(null);
  const [drawn, setDrawn] = useState("");
  useEffect(() => {
    const element = box.current!;
    const observer = new IntersectionObserver(
      (entries) => {
        if (!entries.some((entry) => entry.isIntersecting)) return;
        observer.disconnect();
        // Sharp on the screen at the width the page gets, within what the host draws quickly.
        const scale = Math.min(4, Math.max(0.5, (element.clientWidth / size.width) * devicePixelRatio || 1));
        reader.renderPdfPage(path, index, scale).then(
          (answer) => setDrawn(`data:image/png;base64,${answer.png}`),
          (failure) => setDrawn(errorText(failure)),
        );
      },
      { rootMargin: "100%" },
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, [path, index, size, reader]);
  return (
    <div ref={box} class="pdf-page" style={{ aspectRatio: `${size.width} / ${size.height}` }}>
      {drawn.startsWith("data:") ? <img src={drawn} alt={`Page ${index + 1}`} /> : drawn}
    </div>
  );
}
