export function RawView({ templateText, onChange }: { templateText: string; onChange: (text: string) => void }) {
  return (
    <section class="raw-view">
      <textarea
        value={templateText}
        spellcheck={false}
        aria-label="Raw OpenTaxSolver template"
        onInput={(event) => onChange(event.currentTarget.value)}
      />
    </section>
  );
}
