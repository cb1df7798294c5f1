/*
 * Defines the shared result record, reset by assigning a fresh one over every field.
 */
#include "frameplan/analysis/analysis_results.h"

AnalysisResults analysisResults;

void clearAnalysisResults() { analysisResults = AnalysisResults{}; }
